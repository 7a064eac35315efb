// The C layer over ONNX Runtime's function table. Each call releases what it created on
// every path; a failing status is released unread, so nothing of the runtime's text
// (which may hold internal paths) ever leaves this file.
#include "inference/hm_inference.h"

#include "inference/ModelShapes.h"
#include "inference/OrtTable.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

using namespace hushmark;

using namespace hushmark::shapes;

// Everything one open model owns. It is plain data because hm_open() gets it zeroed from calloc
// and hm_close() returns it with free, without constructor or destructor. A null member means "not
// created", which lets hm_close() clean up a half-opened model. The span tables belong to the
// model, so two hm_gliner() calls on the same model must not overlap.
struct hm_model {
    void* library;
    const void* api;
    ort::Env* environment;
    ort::Session* session;
    ort::MemoryInfo* memoryInfo;
    char* outputName;
    ort::Allocator* allocator;
    // Span tables of the largest request, so a run needs no heap memory of its own.
    int64_t spanIndex[kMaxWords * kSpanWidths * 2];
    uint8_t spanMask[kMaxWords * kSpanWidths];
    int64_t ones[kMaxGlinerTokens];
};

namespace {

// Fetches one function of the runtime's table. Fn has to be the type that belongs to the slot,
// since the call is made with that signature.
template <typename Fn>
Fn call(const hm_model* m, ort::Slot slot)
{
    return ort::entry<Fn>(m->api, slot);
}

// True when the status says success; a failure status is released unread.
bool ok(const hm_model* m, ort::Status* status)
{
    // The runtime reports success as a null status, so there is nothing to release.
    if (!status) return true;
    call<ort::ReleaseStatusFn>(m, ort::ReleaseStatus)(status);
    return false;
}

// Options live only while the session is created; the wrapper keeps the pointer so the
// failure path can release it too.
bool openWithOptions(hm_model* m, const char* modelPath)
{
    ort::SessionOptions* options = nullptr;
    // The chain stops at the first failure. Whatever was created by then stays in m for
    // hm_close(), and options stays null if the environment already failed.
    bool opened = ok(m, call<ort::CreateEnvFn>(m, ort::CreateEnv)(ort::kLoggingFatal, "Hushmark", &m->environment)) &&
                  ok(m, call<ort::CreateSessionOptionsFn>(m, ort::CreateSessionOptions)(&options));
    if (opened) {
        // Three threads work inside an operator. With spinning off, idle ones sleep instead of
        // keeping a core busy while they wait for work.
        opened = ok(m, call<ort::SetIntraOpNumThreadsFn>(m, ort::SetIntraOpNumThreads)(options, 3)) &&
                 ok(m, call<ort::AddSessionConfigEntryFn>(m, ort::AddSessionConfigEntry)(
                           options, "session.intra_op.allow_spinning", "0")) &&
                 ok(m, call<ort::CreateSessionFn>(m, ort::CreateSession)(m->environment, modelPath, options,
                                                                          &m->session)) &&
                 ok(m, call<ort::CreateCpuMemoryInfoFn>(m, ort::CreateCpuMemoryInfo)(
                           ort::kArenaAllocator, ort::kMemTypeDefault, &m->memoryInfo)) &&
                 ok(m, call<ort::GetAllocatorWithDefaultOptionsFn>(m, ort::GetAllocatorWithDefaultOptions)(
                           &m->allocator)) &&
                 ok(m, call<ort::SessionGetOutputNameFn>(m, ort::SessionGetOutputName)(m->session, 0, m->allocator,
                                                                                          &m->outputName));
    }
    // Runs on success and failure alike; the finished session no longer needs the options.
    if (options) call<ort::ReleaseSessionOptionsFn>(m, ort::ReleaseSessionOptions)(options);
    return opened;
}

// Describes one input without owning it. The runtime wraps the data pointer and does not copy the
// buffer, so the data must stay alive and unchanged until the run is over.
struct Tensor {
    void* data;
    std::size_t bytes;
    const int64_t* shape;
    std::size_t rank;
    int elementType;
};

// Wraps the inputs, runs the session for its one output and copies exactly `expected`
// floats into `output`. Every value created here is released before it returns.
int runModel(hm_model* m, const char* const* names, const Tensor* tensors, std::size_t count, int64_t expected,
             float* output)
{
    // Six is the most that a caller passes, in hm_gliner(). The null entries tell the clean-up
    // below which inputs were really created.
    ort::Value* inputs[6] = {};
    ort::Value* result = nullptr;
    ort::TensorTypeAndShapeInfo* info = nullptr;
    bool success = true;
    for (std::size_t i = 0; i < count && success; ++i)
        success = ok(m, call<ort::CreateTensorWithDataFn>(m, ort::CreateTensorWithDataAsOrtValue)(
                            m->memoryInfo, tensors[i].data, tensors[i].bytes, tensors[i].shape, tensors[i].rank,
                            tensors[i].elementType, &inputs[i]));
    const char* outputNames[1] = {m->outputName};
    // From here each step runs only if all earlier ones succeeded, so none of them sees a null
    // result or info.
    success = success && ok(m, call<ort::RunFn>(m, ort::Run)(m->session, nullptr, names, inputs, count, outputNames, 1,
                                                              &result));
    success = success && ok(m, call<ort::GetTensorTypeAndShapeFn>(m, ort::GetTensorTypeAndShape)(result, &info));
    int elementType = 0;
    std::size_t elements = 0;
    // Type and element count must match before anything is copied. A model with another output
    // shape therefore yields 0 and leaves the caller's buffer untouched.
    success = success && ok(m, call<ort::GetTensorElementTypeFn>(m, ort::GetTensorElementType)(info, &elementType)) &&
              ok(m, call<ort::GetTensorShapeElementCountFn>(m, ort::GetTensorShapeElementCount)(info, &elements)) &&
              elementType == ort::kElementFloat && elements == static_cast<std::size_t>(expected);
    void* data = nullptr;
    success = success && ok(m, call<ort::GetTensorMutableDataFn>(m, ort::GetTensorMutableData)(result, &data));
    // The data belongs to result, so the copy has to come before its release.
    if (success) std::memcpy(output, data, elements * sizeof(float));

    // Reached on every path. Releasing an input frees only the wrapper, not the caller's buffer
    // behind it.
    if (info) call<ort::ReleaseTensorTypeAndShapeInfoFn>(m, ort::ReleaseTensorTypeAndShapeInfo)(info);
    for (ort::Value* input : inputs)
        if (input) call<ort::ReleaseValueFn>(m, ort::ReleaseValue)(input);
    if (result) call<ort::ReleaseValueFn>(m, ort::ReleaseValue)(result);
    return success ? 1 : 0;
}

} // namespace

extern "C" {

hm_model* hm_open(const char* library_path, const char* model_path)
{
    if (!library_path || !model_path) return nullptr;
    // Zeroed memory is required: hm_close() tells by the null pointers what it has to release.
    auto* m = static_cast<hm_model*>(std::calloc(1, sizeof(hm_model)));
    if (!m) return nullptr;
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a later run;
    // RTLD_LOCAL keeps the library's symbols from serving libraries loaded afterwards.
    m->library = dlopen(library_path, RTLD_NOW | RTLD_LOCAL);
    auto base = m->library ? reinterpret_cast<ort::GetApiBase>(dlsym(m->library, "OrtGetApiBase")) : nullptr;
    const ort::ApiBase* apiBase = base ? base() : nullptr;
    // A library that does not offer this API version returns null here, and opening fails. A
    // missing library or entry point arrives at the same check as null.
    m->api = apiBase ? apiBase->getApi(ort::kApiVersion) : nullptr;
    if (!m->api || !openWithOptions(m, model_path)) {
        hm_close(m);
        return nullptr;
    }
    return m;
}

// Serves two kinds of model, chosen by vectors. With vectors, auxiliary holds n × kCharsPerToken
// character ids and output receives n × kTaggerScores floats. Without them, auxiliary is an
// attention mask of n values and output receives n × kClassifierScores. The caller has to size the
// buffers accordingly and pick the form that fits the opened model. Returns 1 on success,
// otherwise 0.
int hm_predict(hm_model* model, int64_t n, const int64_t* ids, const int64_t* auxiliary, const float* vectors,
               float* output)
{
    // The bounds on n also come before the size calculations, which would go wrong for a negative
    // count.
    if (!model || n < 1 || n > kMaxTokens || !ids || !auxiliary || !output) return 0;
    // Tensor carries plain pointers because the runtime's function takes them so; these buffers
    // serve as inputs only.
    const auto mutableIds = const_cast<int64_t*>(ids);
    const auto mutableAux = const_cast<int64_t*>(auxiliary);
    const auto bytes64 = static_cast<std::size_t>(n) * sizeof(int64_t);
    const int64_t tokens[2] = {1, n};
    if (vectors) {
        const int64_t chars[3] = {1, n, kCharsPerToken};
        const int64_t vecs[3] = {1, n, kVectorWidth};
        const char* const names[3] = {"words", "chars", "vecs"};
        const Tensor tensors[3] = {
            {mutableIds, bytes64, tokens, 2, ort::kElementInt64},
            {mutableAux, bytes64 * kCharsPerToken, chars, 3, ort::kElementInt64},
            {const_cast<float*>(vectors), static_cast<std::size_t>(n * kVectorWidth) * sizeof(float), vecs, 3,
             ort::kElementFloat},
        };
        return runModel(model, names, tensors, 3, n * kTaggerScores, output);
    }
    const char* const names[2] = {"input_ids", "attention_mask"};
    const Tensor tensors[2] = {
        {mutableIds, bytes64, tokens, 2, ort::kElementInt64},
        {mutableAux, bytes64, tokens, 2, ort::kElementInt64},
    };
    return runModel(model, names, tensors, 2, n * kClassifierScores, output);
}

// Scores every candidate span of w words spread over t tokens. The caller supplies ids and
// words_mask with t values each; the remaining four inputs are built here. On success output holds
// w × kSpanWidths × kGlinerLabels floats.
int hm_gliner(hm_model* model, int64_t t, int64_t w, const int64_t* ids, const int64_t* words_mask, float* output)
{
    // The upper limits are the sizes of the model's fixed arrays, so the loops below stay inside
    // them.
    if (!model || t < 1 || t > kMaxGlinerTokens || w < 1 || w > kMaxWords || !ids || !words_mask || !output)
        return 0;
    const int64_t spans = kSpanWidths * w;
    // Lists, for each start word, the spans of every width, with an inclusive end. If kSpanWidths
    // were 3, w = 2 would give the ends 0, 1, 2 for start 0 and 1, 2, 3 for start 1; ends of 2 and
    // more lie outside and become a masked (0, 0). Such entries are kept so that each word has the
    // same number of spans. The arrays still hold the previous request, so each entry is written
    // anew.
    for (int64_t i = 0; i < spans; ++i) {
        const int64_t start = i / kSpanWidths;
        const int64_t end = start + i % kSpanWidths;
        const bool inside = end < w;
        model->spanIndex[2 * i] = inside ? start : 0;
        model->spanIndex[2 * i + 1] = inside ? end : 0;
        model->spanMask[i] = inside ? 1 : 0;
    }
    // A request is a single sequence without padding, so each token is attended to.
    for (int64_t i = 0; i < t; ++i) model->ones[i] = 1;
    // Passed to the runtime by address; it lives until runModel() has returned.
    int64_t textLength = w;

    const auto bytes64 = static_cast<std::size_t>(t) * sizeof(int64_t);
    const int64_t tokens[2] = {1, t};
    const int64_t one[2] = {1, 1};
    const int64_t spanShape[3] = {1, spans, 2};
    const int64_t maskShape[2] = {1, spans};
    const char* const names[6] = {"input_ids", "attention_mask", "words_mask", "text_lengths", "span_idx", "span_mask"};
    const Tensor tensors[6] = {
        {const_cast<int64_t*>(ids), bytes64, tokens, 2, ort::kElementInt64},
        {model->ones, bytes64, tokens, 2, ort::kElementInt64},
        {const_cast<int64_t*>(words_mask), bytes64, tokens, 2, ort::kElementInt64},
        {&textLength, sizeof textLength, one, 2, ort::kElementInt64},
        {model->spanIndex, static_cast<std::size_t>(spans * 2) * sizeof(int64_t), spanShape, 3, ort::kElementInt64},
        {model->spanMask, static_cast<std::size_t>(spans), maskShape, 2, ort::kElementBool},
    };
    return runModel(model, names, tensors, 6, w * kSpanWidths * kGlinerLabels, output);
}

// Accepts null and models that were opened only in part, as hm_open() relies on it after a
// failure. The pointer must not be used afterwards.
void hm_close(hm_model* model)
{
    if (!model) return;
    // Without the function table no runtime object can have been created, so only the library and
    // the memory remain.
    if (model->api) {
        // The name came from the runtime's allocator and must go back to it, not to free. The
        // environment goes last, after the session that was created from it.
        if (model->outputName)
            ok(model, call<ort::AllocatorFreeFn>(model, ort::AllocatorFree)(model->allocator, model->outputName));
        if (model->session) call<ort::ReleaseSessionFn>(model, ort::ReleaseSession)(model->session);
        if (model->memoryInfo) call<ort::ReleaseMemoryInfoFn>(model, ort::ReleaseMemoryInfo)(model->memoryInfo);
        if (model->environment) call<ort::ReleaseEnvFn>(model, ort::ReleaseEnv)(model->environment);
    }
    // Only now, because the release functions called above are code inside this library.
    if (model->library) dlclose(model->library);
    std::free(model);
}

} // extern "C"
