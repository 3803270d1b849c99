// The display-list input's read step, inline: every record's id and bytes are taken through it,
// and a call across the module's exported Fgetc/Fread costs more than the step itself.
#pragma once

#include <cstddef>
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"

// Frees the spill input once its last byte is read: later reads go on in the page input.
void drv_idl_release_spill(DRIVERCTX* ctx);

// The input a read takes from: the spill while a record is assembled there, else the page input.
inline IDLINPUT& drv_idl_input(DRIVERCTX* ctx) {
    return ctx->spill.total != 0 ? ctx->spill : ctx->input;
}
inline const IDLINPUT& drv_idl_input(const DRIVERCTX* ctx) {
    return ctx->spill.total != 0 ? ctx->spill : ctx->input;
}

// Copies the next n input bytes; false, with nothing read, when fewer are left.
inline bool drv_idl_take(DRIVERCTX* ctx, void* to, size_t n) {
    IDLINPUT& input = drv_idl_input(ctx);
    const bool spilled = &input == &ctx->spill;
    if (n > input.left)
        return false;
    std::memcpy(to, input.cursor, n);
    input.cursor += n;
    input.left -= n;
    if (spilled && input.left == 0)
        drv_idl_release_spill(ctx);
    return true;
}

// The next input byte, or -1 when the input is used up.
inline int drv_idl_take_byte(DRIVERCTX* ctx) {
    BYTE value = 0;
    return drv_idl_take(ctx, &value, 1) ? value : -1;
}
