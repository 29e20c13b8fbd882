/*
 * Forwards trace text to one atomic sink, if set; the level is ignored.
 */
#include "common/trace.h"

#include <atomic>

namespace {
std::atomic<TraceSink> traceSink{nullptr};
}

void SetTraceSink(TraceSink sink) {
    traceSink.store(sink);
}

void Trace(const wchar_t* text, int) {
    if (TraceSink sink = traceSink.load()) sink(text);
}
