// A stand-in for the ONNX Runtime library with the same entry point and table slots.
// It counts every object it hands out and every release, and can fail the N-th call
// that returns a status, so tests see exactly what the layer creates and frees on each
// path. Its Run answers 0.5 for every score the caller's layout expects.
#include "FakeRuntime.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Object {
    int kind;
};
// The order is the index order of the count arrays in FakeRuntimeCounts, so a new kind needs a
// change in both places.
enum Kind { status, env, options, session, memoryInfo, value, shapeInfo, name, kindCount };

// Also serves as shape information, where only elementType and the length of data matter. Object
// has no virtual destructor, so a Value has to be deleted as a Value.
struct Value : Object {
    std::vector<int64_t> shape;
    int elementType = 0;
    std::vector<float> data;  // outputs only
    // The caller's buffer, neither copied nor freed here.
    void* wrapped = nullptr;
};

FakeRuntimeCounts counts;
int failAt = 0;       // 1-based index of the status call that fails; 0: none
int statusCalls = 0;

template <typename T = Object>
T* make(int kind)
{
    T* object = new T();
    object->kind = kind;
    ++counts.created[kind];
    ++counts.live[kind];
    return object;
}

void release(void* p, int kind)
{
    if (!p) return;
    ++counts.released[kind];
    --counts.live[kind];
    // The kind picks the type to delete, as a void pointer carries none.
    if (kind == value)
        delete static_cast<Value*>(p);
    else
        delete static_cast<Object*>(p);
}

// Every status-returning stub starts here: the failing call answers with a status.
Object* gate()
{
    // Counting comes before the comparison, which makes failAt 1-based: with 3, two calls pass,
    // the third fails and later ones pass again. The status made here counts as an object the
    // caller must release.
    ++statusCalls;
    if (failAt != 0 && statusCalls == failAt) return make(status);
    return nullptr;
}

// Returns from the enclosing stub. It stands before anything is made, so a failing call creates
// nothing but its status.
#define FAIL_POINT()                                                                                               \
    if (Object* s = gate()) return s

Object* createEnv(int, const char*, void** out)
{
    FAIL_POINT();
    *out = make(env);
    return nullptr;
}
Object* createSession(const void*, const char* path, const void*, void** out)
{
    FAIL_POINT();
    if (!path) return make(status);
    *out = make(session);
    return nullptr;
}
Object* createSessionOptions(void** out)
{
    FAIL_POINT();
    *out = make(options);
    return nullptr;
}
Object* setter(void*, int)
{
    FAIL_POINT();
    return nullptr;
}
Object* configEntry(void*, const char*, const char*)
{
    FAIL_POINT();
    return nullptr;
}
Object* createCpuMemoryInfo(int, int, void** out)
{
    FAIL_POINT();
    *out = make(memoryInfo);
    return nullptr;
}
// Only its address is used. It is not counted, as nothing ever releases it.
int allocatorObject;
Object* getAllocator(void** out)
{
    FAIL_POINT();
    *out = &allocatorObject;
    return nullptr;
}
Object* outputName(const void*, size_t, void*, char** out)
{
    FAIL_POINT();
    ++counts.created[name];
    ++counts.live[name];
    *out = strdup("scores");
    return nullptr;
}
// Has no fail point, so frees neither shift the index of the failing call nor add to the status
// calls. It uses std::free to match the strdup in outputName.
Object* allocatorFree(void*, void* p)
{
    ++counts.released[name];
    --counts.live[name];
    std::free(p);
    return nullptr;
}
// Keeps only the address of the data, so the caller's buffer must still exist when run reads it.
Object* createTensor(const void*, void* data, size_t, const int64_t* shape, size_t rank, int type, void** out)
{
    FAIL_POINT();
    Value* v = make<Value>(value);
    v->shape.assign(shape, shape + rank);
    v->elementType = type;
    v->wrapped = data;
    *out = v;
    return nullptr;
}
Object* run(void*, const void*, const char* const*, const Value* const* inputs, size_t count, const char* const*,
            size_t, Value** outputs)
{
    FAIL_POINT();
    // Placed after the fail point, so a run made to fail is not counted.
    ++counts.runs;
    int64_t expected = 0;
    // With six inputs the size comes from the first int64 of the fourth, so a 2 there gives 312
    // scores. Otherwise it comes from the second dimension of the first input: shape {1, 10} gives
    // 150 scores with three inputs and 330 with another count.
    if (count == 6)
        expected = *static_cast<const int64_t*>(inputs[3]->wrapped) * 156;
    else
        expected = inputs[0]->shape[1] * (count == 3 ? 15 : 33);
    Value* out = make<Value>(value);
    // The API's number for float elements, matching the type of data.
    out->elementType = 1;
    out->data.assign(size_t(expected), 0.5f);
    outputs[0] = out;
    return nullptr;
}
Object* typeAndShape(const Value* v, void** out)
{
    FAIL_POINT();
    auto* info = make<Value>(shapeInfo);
    info->elementType = v->elementType;
    // Sized only so that elementCount can report the length; the scores are not copied.
    info->data.resize(v->data.size());
    *out = info;
    return nullptr;
}
Object* elementType(const Value* info, int* out)
{
    FAIL_POINT();
    *out = info->elementType;
    return nullptr;
}
Object* elementCount(const Value* info, size_t* out)
{
    FAIL_POINT();
    *out = info->data.size();
    return nullptr;
}
// The pointer leads into the value itself and dies with releaseValue.
Object* mutableData(Value* v, void** out)
{
    FAIL_POINT();
    *out = v->data.data();
    return nullptr;
}
void releaseEnv(void* p) { release(p, env); }
void releaseStatus(void* p) { release(p, status); }
void releaseMemoryInfo(void* p) { release(p, memoryInfo); }
void releaseSession(void* p) { release(p, session); }
void releaseValue(void* p) { release(p, value); }
// Does not go through release(), which would delete this object as a plain Object although
// typeAndShape made it as a Value.
void releaseShapeInfo(void* p)
{
    ++counts.released[shapeInfo];
    --counts.live[shapeInfo];
    delete static_cast<Value*>(p);
}
void releaseOptions(void* p) { release(p, options); }

// Slots that getApi does not fill stay null. Each index must match the function's place in the
// runtime's API struct, since callers read this array as that struct.
void* table[150];

const void* getApi(uint32_t version)
{
    // Null is the answer for a version outside 5 to 30, as the real entry point does for versions
    // it does not support.
    if (version < 5 || version > 30) return nullptr;
    table[3] = reinterpret_cast<void*>(&createEnv);
    table[7] = reinterpret_cast<void*>(&createSession);
    table[9] = reinterpret_cast<void*>(&run);
    table[10] = reinterpret_cast<void*>(&createSessionOptions);
    table[24] = reinterpret_cast<void*>(&setter);
    table[37] = reinterpret_cast<void*>(&outputName);
    table[49] = reinterpret_cast<void*>(&createTensor);
    table[51] = reinterpret_cast<void*>(&mutableData);
    table[60] = reinterpret_cast<void*>(&elementType);
    table[64] = reinterpret_cast<void*>(&elementCount);
    table[65] = reinterpret_cast<void*>(&typeAndShape);
    table[69] = reinterpret_cast<void*>(&createCpuMemoryInfo);
    table[76] = reinterpret_cast<void*>(&allocatorFree);
    table[78] = reinterpret_cast<void*>(&getAllocator);
    table[92] = reinterpret_cast<void*>(&releaseEnv);
    table[93] = reinterpret_cast<void*>(&releaseStatus);
    table[94] = reinterpret_cast<void*>(&releaseMemoryInfo);
    table[95] = reinterpret_cast<void*>(&releaseSession);
    table[96] = reinterpret_cast<void*>(&releaseValue);
    table[99] = reinterpret_cast<void*>(&releaseShapeInfo);
    table[100] = reinterpret_cast<void*>(&releaseOptions);
    table[130] = reinterpret_cast<void*>(&configEntry);
    return table;
}
const char* versionString() { return "fake"; }

// Callers read this as the runtime's own base struct, so the two pointers must keep this order.
struct ApiBase {
    const void* (*getApi)(uint32_t);
    const char* (*getVersionString)();
} base = {&getApi, &versionString};

} // namespace

extern "C" {

const ApiBase* OrtGetApiBase() { return &base; }

// Starts the call index afresh, with 0 for no failure. Objects still alive are not freed, and
// releasing one after the reset takes its live count to -1.
void hm_fake_reset(int failing_call)
{
    counts = FakeRuntimeCounts{};
    failAt = failing_call;
    statusCalls = 0;
}

FakeRuntimeCounts hm_fake_counts() { return counts; }

// Includes the failing call. The number from a run without failure is the range of failing_call
// values worth trying.
int hm_fake_status_calls() { return statusCalls; }
}
