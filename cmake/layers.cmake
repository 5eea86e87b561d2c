# The layer table: name:folder, lowest layer first. A library may include headers only
# of libraries listed before it (and of itself). The layer_order test enforces this, and the
# topic order inside the common base and the widget rule of cmake/topics.cmake.
set(OSTREL_LAYERS
    platform:platform
    common:common
    records:records
    devices:devices
    mfdisplay:mfcommon/display
    imaging:imaging
    ffmodel:fullfield/model
    ffrecording:fullfield/recording
    mfcore:mfcommon/core
    mfwindows:mfcommon/windows
    perimetry:perimetry
    eog:eog
    apps:apps)
