// The hidden main window's class: also the stem of the pipe's name, and what a second start looks
// for.
#pragma once

constexpr wchar_t kPellacorClassName[] = L"PellacorClassName";
