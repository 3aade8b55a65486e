// On Windows the show's windowing calls are the system's own.
#pragma once

#include <windows.h>
