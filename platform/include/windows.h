// The Windows face of the platform: what a Windows program includes.
#pragma once

#include "platform/win32.h"
#include <wingdi.h>
