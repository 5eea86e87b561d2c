# A layer table with a test kit for the tests that prove the layer check catches an upward
# include, a test kit included outside the tests, and passes what a test kit and tests may.
set(OSTREL_LAYERS low:low low_testkit:low/testkit side:side high:high)
# The high layer must not use the side layer below it.
set(OSTREL_LAYER_EXCLUSIONS high:side)
