// The control interface of the fake runtime library (FakeRuntime.cpp). Tests reach it
// through dlopen of the same library the layer opens, so both share one set of counts.
#pragma once

extern "C" {

// Indexes: status, environment, session options, session, memory information, value,
// type-and-shape information, output name.
struct FakeRuntimeCounts {
    int created[8];
    int released[8];
    int live[8];
    int runs;
};

void hm_fake_reset(int failing_call);
FakeRuntimeCounts hm_fake_counts();
int hm_fake_status_calls();
}
