// Owned by the CPU and bus work; replaced there.
