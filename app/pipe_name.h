// The name of the print-job pipe, the same for the server and for the driver's side.
#pragma once

#include <string>

#include "common/class_name.h"

// "\\.\pipe\" + `className` + this process's session id (0 when it cannot be read).
std::wstring SessionPipeName(const std::wstring& className = kPellacorClassName);
