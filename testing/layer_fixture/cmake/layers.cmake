# A layer graph with a test kit for the tests that prove the layer check catches an include of
# a library not used, a test kit included outside the tests, and passes what a test kit and
# tests may. The high library uses the low one, not the side one listed before it; the side
# library names a use listed after it, which the graph refuses.
set(OSTREL_LAYERS low:low low_testkit:low/testkit:low side:side:high high:high:low)
