// The request and result shapes the C layer and its wrapper check before a model runs:
// each taken from the detector whose model it describes, so a layout is written once.
#pragma once

#include "inference/detectors/GlinerSpans.h"
#include "inference/detectors/PrivacyLabels.h"
#include "inference/detectors/WindroseTagging.h"
#include "inference/detectors/WordVectors.h"

#include <cstdint>

namespace hushmark::shapes {

// Token models (the Windrose tagger and the PrivacyFilter classifier): at most this many
// tokens in one request, more than either detector's window.
inline constexpr int64_t kMaxTokens = 1024;
static_assert(windrose::kWindow <= size_t(kMaxTokens) && privacy::kWindow <= size_t(kMaxTokens));
inline constexpr int64_t kCharsPerToken = windrose::kCharacters;
inline constexpr int64_t kVectorWidth = WordVectors::kFeatures;
inline constexpr int64_t kTaggerScores = windrose::kLabels;
inline constexpr int64_t kClassifierScores = privacy::kLabels;

// The span model (GLiNER).
inline constexpr int64_t kMaxGlinerTokens = gliner::kModelTokens;
inline constexpr int64_t kMaxWords = gliner::kModelWords;
inline constexpr int64_t kSpanWidths = gliner::kWidths;
inline constexpr int64_t kGlinerLabels = gliner::kLabelCount;

} // namespace hushmark::shapes
