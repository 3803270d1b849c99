/* The room of a module's import view (imagehlp's ImageDirectoryEntryToData, index 1): 64 KiB of
   zero-filled, writable image memory that takes no file space. A variable would take file
   space in a named section; only the assembler makes it NOBITS. */
__asm__(".pushsection .qivs_idata,\"aw\",@nobits\n"
        ".balign 16\n"
        ".skip 65536\n"
        ".popsection\n");
