// The post-processor instance and its device state, the records the edit module hands over,
// and the driver-control routines behind the entry points. All routines answer 1 for success
// and 0 for failure and log every failure (postlog.h); driver_enable answers the instance or
// DRIVERCTX_INVALID.
#pragma once

#include <cstdint>
#include <vector>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/cmm_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/qwmk.h"

struct VSTOR;
struct MMPOOL;
struct GECONTEXT;
struct GLOBALQIJL;
struct SUBFONTTABLE;
struct DEVFONTID;
struct QIJLDATA;
struct PAGEQIJL;
struct IDLDISPATCH;
struct SDLBLOCK;
struct BANDINFO;
struct DITHERTABLE;

// 'QIVS' as one multi-character constant: 'Q' in the most significant byte.
constexpr DWORD DRIVERCTX_TAG = 0x51495653u;
// The all-ones pointer value of a failed enable.
#define DRIVERCTX_INVALID (reinterpret_cast<DRIVERCTX*>(~static_cast<uintptr_t>(0)))

constexpr int DRIVERCTX_CELLS = 16;
constexpr size_t DRIVERCTX_WORK_BUFFER_SIZE = 10240;

// The option record the edit module fills from its option file.
struct OPTIONDATA {
    WORD memory_percentage;         // share of the physical memory the page list may use
    char temp_file_base[MAX_PATH];  // prefix of the mapped page-list files
    PRNWRITEPROC write_proc;
    BYTE form_support;  // 2: a patterned text watermark may go out as a device form
    HINSTANCE module_instance;
    void* module_context;  // handed on to the printer-registry reader
};

// The open job.
struct PPJOB {
    int32_t job_no;
    QIJLDATA* settings;
    VSTOR* storage;  // the job's job-language text
};

// The open sheet.
struct PPPAGE {
    int32_t sheet_no;
    PAGEQIJL* geometry;  // of the sheet's first logical page
    VSTOR* page_text;
};

// The logical page being read: its number, its cell and its geometry.
struct PPPAGEDATA {
    int32_t page_no;
    int32_t cell;
    PAGEQIJL* geometry;
};

// One cell of the sheet layout; its last member is the geometry of the page placed in it.
struct LAYOUTCELL {
    int32_t width, length;              // extent of the cell in dots
    int32_t x, y;                       // origin of the placed page on the sheet
    int32_t xscale, yscale;             // 1/100 percent
    int32_t paper_width, paper_length;  // the cell's share of the paper (N-up and poster)
    PAGEQIJL* geometry;
};

// A brush kept in the device by the brush cache (newest first).
struct BRUSHENTRY {
    BRUSHENTRY* next;
    BYTE* brush;  // copy of the DefineBrush head, its data length and its data
    BYTE device_id;
    BYTE origin_mode;
    BYTE origin_set[2];
    BYTE origin_clear[2];
};

// The drawing and device state of an instance.
// Bytes a banding keeps while it walks the page, in memory of the instance's heap.
struct KEPTBYTES {
    BYTE* bytes;  // capacity bytes, or null; grown by doubling
    size_t capacity;
    size_t used;  // the first used bytes are kept
};

struct BANDWALK;

struct DEVSTATE {
    // memory
    HANDLE heap;
    MMPOOL* pool;  // the path engine's pool
    GECONTEXT* ge;
    BYTE* work_buffer;  // DRIVERCTX_WORK_BUFFER_SIZE bytes of span work space
    MMPOOL* job_pool;

    // job settings, set at job start
    OSVERSIONINFOA os_version;
    GLOBALQIJL* qijl;
    const char* printer_name;  // pointers into the job-language record, null when empty
    const char* driver_name;
    const char* job_name;
    const char* track_id;
    int32_t band_size;
    int32_t work_memory_size;
    BYTE coord_width;        // 2 or 4: bytes of every coordinate in the command stream
    BYTE mode1;              // QIVSMODE below 2
    BYTE mode3;              // QIVSMODE is MODE3 (recorded at page start)
    BYTE image_compression;  // IMGCOMPMODE is MWACS
    BYTE modifier_mode;      // paint bytes carry the modifier bits
    BYTE windows_scanline_rule;
    BYTE primitive_line;
    BYTE black_line;
    BYTE black_fill;
    BYTE brush_method;
    BYTE brush_magnification;
    DWORD bitblt_version;  // CDCBITBLTVER
    WORD output_page_no;   // starts at 1
    DWORD object_id_counter;

    // brush cache
    WORD brush_used;  // device brush memory counted as used; 556 at job start
    BYTE brush_next_id;
    BRUSHENTRY* brush_list;
    const BYTE* current_brush;  // the DefineBrush object in force

    // count-only mode of the output stream
    WORD count_only;
    uint64_t byte_count;

    // page list and bands
    SDLBLOCK* sdl;  // first block of the page list the banding walks
    DWORD sdl_count;
    WORD form_render;  // set while the banding walks the form list
    WORD form_no;      // the device form the sheet's watermark is painted from
    SDLBLOCK* form_sdl;
    DWORD form_sdl_count;
    int32_t page_width;
    int32_t page_height;
    int32_t band_height;
    int32_t band_count;
    int32_t band_left, band_top, band_right, band_bottom;

    // banding
    BANDINFO* band_infos;  // the page's array while it is banded
    DWORD band_info_count;
    // The memory of the BANDINFO arrays, kept from page to page (a page asks for about as much
    // as the last one) and freed with the instance.
    BANDINFO* band_info_store;
    DWORD band_info_capacity;
    // The path commands sent while the page is banded, kept for sending again (see
    // BANDINFO::path_command); null outside a banding.
    KEPTBYTES* path_commands;
    // The memory of the kept path commands between bandings, kept from page to page as the
    // BANDINFO store is and freed with the instance.
    KEPTBYTES path_store;
    BANDWALK* band_walk;      // the band walk's index memory, kept the same way
    DWORD band_records_page;  // records output in the current band
    DWORD band_records_form;
    BYTE scan_convert;    // every Rect, PolyLine and PolyBezier is rasterised by the driver
    WORD page_pen_width;  // the narrowest stroke the engine draws on this page, in pixels
    BYTE* current_color;  // the SetColor record in force in pass 1, and its BANDINFO
    BANDINFO* current_color_info;
    BANDINFO* previous_fill;       // the last opaque fill of pass 1
    DWORD two_color_value;         // set and cleared by Control records
    BYTE force_gray[CMM_OBJECTS];  // image, text, fill, line
    DWORD control_select;          // images drawn as text use the text control unless it is 1

    // device objects
    WORD last_object_id;
    DWORD object_memory_used;
    DWORD object_memory_budget;

    // the page's device settings, sent by the page-start command
    WORD resolution;  // dots per inch
    DWORD bits_per_dot;
    DWORD bits_per_dot_v;
    DWORD depth_per_dots;
    DWORD image_memory;  // the four device memory budgets, in bytes
    DWORD font_memory;
    DWORD brush_memory;
    BYTE economy_kind;            // 0 off, 1 all objects, 2 per object
    BYTE gray_mode[CMM_OBJECTS];  // image, text, fill, line as the settings store them
    BYTE dither_mode[CMM_OBJECTS];
    BYTE black_overprint[CMM_OBJECTS];
    BYTE economy_level[CMM_OBJECTS];
    BYTE min_line_width;
    BYTE mono;  // COLORSELECT is MONO
    BYTE two_color;
    BYTE check_page_mono;
    BYTE page_is_color;
    BYTE plane_select;  // 0x01 black, 0x02 cyan, 0x04 magenta, 0x08 yellow
    BYTE white_paper_suppress;
    BYTE smoothing;
    BYTE error_diffusion;
    BYTE image_coder;  // CWACS
    BYTE tone;
    BYTE thickness;
    BYTE enhance_bold;  // 0 off, 1 mode 1, 2 mode 2
    BYTE tt_font_mode;
    const SUBFONTTABLE* font_substitutes;  // the page's face substitutions; null when none
    const DEVFONTID* device_fonts;         // the printer's faces and their numbers; null when none
    BYTE paper_type_id;
    WORD media_type;
    char merged_profile[MAX_PATH];

    // graphics state
    GSTATE pending;
    GSTATE sent;
    BYTE force_color;  // the next PrnSetColor sends whatever was sent before

    // images
    BYTE codec_method;       // block codec: 1 to 4 colour, 11 to 13 gray, 0 none
    BYTE gray_codec_enable;  // lets the gray methods be used
    BYTE halftone_disable;   // 0: images may be halftoned by the driver
    DWORD align_flag;        // device rows of halftoned images placed by the device's 32-bit grid
    DWORD density;           // percentage of fixed-density images, 0 to 100
    BYTE palette[768];       // the generated gray palette of 8-bit images without one
    DWORD palette_present;
    DWORD palette_matched;
    DWORD palette_adjusted;
    // The row table of the last StretchBlt banded and the heights it was made for (source,
    // destination), kept for the image's next bands; freed with the instance.
    uint32_t* stretch_rows;
    uint32_t stretch_rows_bytes;
    int64_t stretch_rows_sh, stretch_rows_dh;

    // dither
    const char* dither_file;
    DITHERTABLE* dither_tables;
    int16_t dither_count;    // -1 after a failed read
    int16_t dither_index;    // the image output's last table; -1 when none
    WORD dither_resolution;  // what dither_index was found for
    WORD dither_depth;
    WORD dither_type;

    // text
    CHAROBJ charobj;
    DWORD char_budget;       // device character memory of the page, in bytes
    DWORD char_bytes_used;   // what the registered fonts and glyphs take of it
    WORD font_id_counter;    // the last font id given on this page
    WORD device_font_count;  // fonts registered with the device-font flag
    WORD other_font_count;
    int32_t selected_font;  // font id selected in the printer; -1 when unknown
    DWORD page_end_mark;    // 1 after a page end
    BYTE* define_font;      // the current DefineFont and DefineFontEx objects
    BYTE* define_fontex;
    int32_t last_char_x;  // position of the last character sent; (0, 0) after a page end
    int32_t last_char_y;
    BYTE* last_char_font;  // the DefineFont and DefineFontEx objects of the last character sent
    BYTE* last_char_fontex;

    // colour matching, in the order image, text, fill, line
    CMMCTRL cmm[CMM_OBJECTS];

    // display-list reading
    int32_t src_width;  // source printable width and length in device pixels (the rotation's)
    int32_t src_height;
    BYTE* idl_color;  // the current SetColor, raster-operation and brush objects of the list
    BYTE* idl_rop;
    BYTE* idl_brush;
    BYTE* idl_font;         // the current font object
    BYTE idl_color_state;   // IDL_COLOR_* of the current colour
    BYTE skip_color_check;  // no colour check of the objects added
    BYTE black_text;        // text forced to black
    BYTE gray_snap;         // near-gray text colours snapped to gray

    // character-cache control, filled at job start
    BYTE char_mode;       // below 3 the device-font records are kept, else converted
    BYTE char_bold;       // the driver may embolden
    BYTE char_bold_mode;  // 1: emboldening proportional to the em size
    BYTE char_outline_mode;
    BYTE char_device_fonts;
    char device_symbol_faces[2][LF_FACESIZE];  // the printer's own faces drawn as symbols

    // watermarks
    WORD form_recording;        // while set, the watermark's SetRop and clip go to the form list
    WMKIMAGECACHE wmk_image;    // the image watermark's record, freed at disable
    int32_t copyguard_density;  // percent of the copy-guard cells, for their image records
};

// The post-processor instance.
struct DRIVERCTX {
    DWORD tag;  // DRIVERCTX_TAG
    HANDLE printer;
    PRNFILE* stream;  // the open job's output stream
    DEVSTATE* dev;
    BYTE* path_pool_chunk;
    BYTE* work_buffer;
    int32_t cell_count;
    int32_t cells_placed;   // logical pages placed on the open sheet
    int32_t header_job_no;  // job whose header has been written; 0 while none
    int32_t printed_pages;
    DWORD block_framing;
    QIJLDATA* previous_settings;  // of the last job header
    LAYOUTCELL cells[DRIVERCTX_CELLS];
    SDLBLOCK* sdl_head;
    SDLBLOCK* sdl_tail;
    SDLBLOCK* cell_first[DRIVERCTX_CELLS];
    SDLBLOCK* saved_head;
    SDLBLOCK* saved_tail;
    uint64_t memory_limit;
    int32_t sdl_bytes;
    int32_t sdl_files;
    GLOBALQIJL* qijl;
    OPTIONDATA* options;
    PPJOB* job;
    PPPAGE* page;
    PPPAGEDATA* logical_page;  // number, cell and geometry of the page being read
    HANDLE heap;
    IDLINPUT input;
    IDLINPUT spill;           // a record cut between writes, read once complete
    IDLINPUT head_spill;      // a fixed head cut between writes
    uint64_t spill_missing;   // bytes the spill still lacks; 0 once it is complete
    uint64_t spill_capacity;  // bytes allocated for the spill so far
    IDLDISPATCH* dispatch;
    uint64_t formlist_limit;  // the memory limit again, for the form list
    SDLBLOCK* formlist_head;  // the form list: a form's records, painted on each sheet
    SDLBLOCK* formlist_tail;
    int32_t formlist_bytes;
    int32_t formlist_files;
    DWORD page_start_written;
    void* module_context;

    // page printing
    PAGEQIJL* previous_geometry;  // copy of the last printed sheet's geometry; null before
    DWORD job_start_time;         // GetTickCount values
    DWORD page_start_time;
    DWORD page_end_time;
    MARKBOX marks[DRIVERCTX_CELLS];  // crop marks requested for the cells of the open sheet
};

// The mapping record of a page-list block backed by a temporary file.
struct MMAPFILE {
    char name[256];
    uint64_t size;
    HANDLE file;
    HANDLE mapping;
};

// True for an instance that driver routines accept: not null, not DRIVERCTX_INVALID, tagged.
bool driver_is_valid(const DRIVERCTX* ctx);

DRIVERCTX* driver_enable(HANDLE printer, OPTIONDATA* options, GLOBALQIJL* qijl);
int driver_disable(DRIVERCTX* ctx);
int driver_job_start(DRIVERCTX* ctx, int32_t job_no, QIJLDATA* settings, VSTOR* storage);
int driver_job_end(DRIVERCTX* ctx);
int driver_job_reset(DRIVERCTX* ctx, int32_t job_no, QIJLDATA* settings, VSTOR* storage);
int driver_abort(DRIVERCTX* ctx);
int driver_page_start(DRIVERCTX* ctx, int32_t sheet_no, PAGEQIJL* geometry, VSTOR* page_text);
int driver_page_end(DRIVERCTX* ctx);
int driver_page_reset(DRIVERCTX* ctx, int32_t ignored, int32_t cell, PAGEQIJL* geometry);
int driver_write(DRIVERCTX* ctx, int32_t page_no, int32_t cell, PAGEQIJL* geometry,
                 const BYTE* data, uint64_t length);
int driver_page_feed(DRIVERCTX* ctx);

// Form page-list nesting: the form's records go into a list of their own, which End puts in
// front of the page's records and Append after them; Drop frees it and leaves the page's list
// as it was.
int driver_form_list_start(DRIVERCTX* ctx);
int driver_form_list_end(DRIVERCTX* ctx);
int driver_form_list_append(DRIVERCTX* ctx);
void driver_form_list_drop(DRIVERCTX* ctx);

// Creates (or truncates) the record's file, maps size bytes of it writable and answers the
// view; null, with nothing left behind, on failure.
void* Mmap(MMAPFILE* map, uint64_t size);
// Unmaps the view, closes the mapping and the file, deletes the file.
void Munmap(MMAPFILE* map, void* view);
