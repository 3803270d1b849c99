// The stand-in Windows API: every service of the platform layer.
#pragma once

#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/export.h"
#include "platform/core/faults.h"
#include "platform/core/handle.h"
#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/core/types.h"
#include "platform/files/files.h"
#include "platform/module/module.h"
#include "platform/profile/profile.h"
#include "platform/registry/registry.h"
#include "platform/spooler/spooler.h"
#include "platform/text/codepage.h"
#include "platform/text/locale.h"
#include "platform/threading/threading.h"
