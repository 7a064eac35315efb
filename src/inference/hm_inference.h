/* The plain-C layer every local model runs through: it opens ONNX Runtime from a given
 * library path, keeps one inference session per model file and runs it over the
 * caller's arrays. Results are 1/0 or a handle/NULL; no error text ever leaves it. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct hm_model hm_model;

/* A new handle for the model file, or NULL on any failure. Both paths are UTF-8. */
hm_model* hm_open(const char* library_path, const char* model_path);

/* Token layout. With vectors: "words" [1,n], "chars" [1,n,20], "vecs" [1,n,1200] and
 * n×15 scores; without (vectors NULL): "input_ids" [1,n], "attention_mask" [1,n] and
 * n×33 scores. 1 ≤ n ≤ 1024. Returns 1 on success, 0 on any failure. */
int hm_predict(hm_model* model, int64_t n, const int64_t* ids, const int64_t* auxiliary, const float* vectors,
               float* output);

/* Span layout: T tokens (1 ≤ T ≤ 512), W words (1 ≤ W ≤ 256); every span of up to 12
 * words is offered and the output holds W×12×13 scores. Returns 1 or 0. */
int hm_gliner(hm_model* model, int64_t t, int64_t w, const int64_t* ids, const int64_t* words_mask, float* output);

/* Releases whatever the handle holds; NULL is allowed. */
void hm_close(hm_model* model);

#ifdef __cplusplus
}
#endif
