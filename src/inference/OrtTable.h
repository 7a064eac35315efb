// The slots of the ONNX Runtime function table this layer calls, with their C
// signatures. No runtime header exists here: every slot below was checked against the
// 1.30 library, and the table is only ever appended to, so the numbers never move.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hushmark::ort {

// Declared without a definition, since the signatures below only pass pointers to them. Being
// distinct types, they let the compiler reject a Session where a Value is expected.
struct Env;
struct Status;
struct Session;
struct SessionOptions;
struct Value;
struct MemoryInfo;
struct Allocator;
struct TensorTypeAndShapeInfo;

// The version the 1.30 library offers (it refuses anything newer).
inline constexpr uint32_t kApiVersion = 30;

// The order of the two members is part of the library's binary interface. getApi returns the
// untyped table that entry() indexes.
struct ApiBase {
    const void* (*getApi)(uint32_t version);
    const char* (*getVersionString)();
};
using GetApiBase = const ApiBase* (*)();

// Zero-based positions counted in pointers, not bytes: with 8-byte pointers, Run = 9 lies 72 bytes
// into the table. The gaps are functions this layer has no name for. A wrong number still compiles
// and calls another function through the wrong signature.
enum Slot : std::size_t {
    CreateEnv = 3,
    CreateSession = 7,
    Run = 9,
    CreateSessionOptions = 10,
    SetIntraOpNumThreads = 24,
    SessionGetOutputName = 37,
    CreateTensorWithDataAsOrtValue = 49,
    GetTensorMutableData = 51,
    GetTensorElementType = 60,
    GetTensorShapeElementCount = 64,
    GetTensorTypeAndShape = 65,
    CreateCpuMemoryInfo = 69,
    AllocatorFree = 76,
    GetAllocatorWithDefaultOptions = 78,
    ReleaseEnv = 92,
    ReleaseStatus = 93,
    ReleaseMemoryInfo = 94,
    ReleaseSession = 95,
    ReleaseValue = 96,
    ReleaseTensorTypeAndShapeInfo = 99,
    ReleaseSessionOptions = 100,
    AddSessionConfigEntry = 130,
};

using CreateEnvFn = Status* (*)(int level, const char* logId, Env** out);
using CreateSessionFn = Status* (*)(const Env*, const char* path, const SessionOptions*, Session** out);
using RunFn = Status* (*)(Session*, const void* runOptions, const char* const* inputNames,
                          const Value* const* inputs, std::size_t inputCount, const char* const* outputNames,
                          std::size_t outputCount, Value** outputs);
using CreateSessionOptionsFn = Status* (*)(SessionOptions** out);
using SetIntraOpNumThreadsFn = Status* (*)(SessionOptions*, int);
using SessionGetOutputNameFn = Status* (*)(const Session*, std::size_t index, Allocator*, char** out);
using CreateTensorWithDataFn = Status* (*)(const MemoryInfo*, void* data, std::size_t bytes, const int64_t* shape,
                                           std::size_t rank, int elementType, Value** out);
using GetTensorMutableDataFn = Status* (*)(Value*, void** out);
using GetTensorElementTypeFn = Status* (*)(const TensorTypeAndShapeInfo*, int* out);
using GetTensorShapeElementCountFn = Status* (*)(const TensorTypeAndShapeInfo*, std::size_t* out);
using GetTensorTypeAndShapeFn = Status* (*)(const Value*, TensorTypeAndShapeInfo** out);
using CreateCpuMemoryInfoFn = Status* (*)(int allocatorType, int memType, MemoryInfo** out);
using AllocatorFreeFn = Status* (*)(Allocator*, void*);
using GetAllocatorWithDefaultOptionsFn = Status* (*)(Allocator** out);
using ReleaseEnvFn = void (*)(Env*);
using ReleaseStatusFn = void (*)(Status*);
using ReleaseMemoryInfoFn = void (*)(MemoryInfo*);
using ReleaseSessionFn = void (*)(Session*);
using ReleaseValueFn = void (*)(Value*);
using ReleaseTensorTypeAndShapeInfoFn = void (*)(TensorTypeAndShapeInfo*);
using ReleaseSessionOptionsFn = void (*)(SessionOptions*);
using AddSessionConfigEntryFn = Status* (*)(SessionOptions*, const char* key, const char* value);

// The entry of a slot, cast to its signature.
template <typename Fn>
Fn entry(const void* table, Slot slot)
{
    // Treats the table as an array of pointers and picks one. The const_cast only satisfies the
    // cast; nothing is written. Fn and slot are given separately and nothing ties them together:
    // entry<RunFn>(table, Run) is a matching pair, but a mismatched one compiles as well.
    return reinterpret_cast<Fn>(static_cast<void* const*>(const_cast<void*>(table))[slot]);
}

// These constants cross the C interface as plain int, so each must equal the number the library's
// own enum uses. This one belongs to the level parameter of CreateEnvFn.
inline constexpr int kLoggingFatal = 4;
// This and the next constant are for the two parameters of CreateCpuMemoryInfoFn, in that order.
inline constexpr int kArenaAllocator = 1;
inline constexpr int kMemTypeDefault = 0;
// Element types for CreateTensorWithDataFn, and the numbers GetTensorElementTypeFn reports. The
// byte count passed with a tensor has to fit its type: ten int64 values take 80 bytes, ten floats
// 40.
inline constexpr int kElementFloat = 1;
inline constexpr int kElementInt64 = 7;
inline constexpr int kElementBool = 9;

} // namespace hushmark::ort
