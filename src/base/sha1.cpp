// Owned by the ROM-intake work; replaced there.
