# A two-layer table for the test that proves the layer check catches an upward include.
set(OSTREL_LAYERS low:low high:high)
