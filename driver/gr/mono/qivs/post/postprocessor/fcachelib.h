// The cache library behind the glyph and font caches: fixed-size entries that the callers
// define, found through hash buckets and kept on one chain.
#pragma once

// The link header every entry begins with: its bucket's circular list and the table's chain,
// which holds the free entries and then the entries in use.
struct CACHELINK {
    CACHELINK* bucket_next;
    CACHELINK* bucket_prev;
    CACHELINK* chain_next;
    CACHELINK* chain_prev;
};
