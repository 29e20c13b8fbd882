// Trace points. The program writes no log: texts go nowhere unless a test installs a sink.
#pragma once

using TraceSink = void (*)(const wchar_t* text);

void SetTraceSink(TraceSink sink);
void Trace(const wchar_t* text, int level);
