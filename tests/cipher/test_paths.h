#pragma once

#include <string>

// Full path of a file beside the running test program.
std::wstring BesideTestProgram(const wchar_t* fileName);
