# The layer table: name:folder, lowest layer first. A library may include headers only
# of libraries listed before it (and of itself). The layer_order test enforces this, and the
# topic order inside the common base and the widget rule of cmake/topics.cmake.
# A test kit (<library>/testkit) follows its library: it may include its own layer and the
# layers below. The tests of a library are checked as part of its test kit when it has one, and
# no file outside tests/ and testkit/ folders includes a test kit.
set(OSTREL_LAYERS
    platform:platform
    platform_testkit:platform/testkit
    common:common
    common_testkit:common/testkit
    records:records
    records_testkit:records/testkit
    devices:devices
    devices_testkit:devices/testkit
    mfdisplay:mfcommon/display
    imaging:imaging
    ffmodel:fullfield/model
    ffmodel_testkit:fullfield/model/testkit
    ffrecording:fullfield/recording
    mfcore:mfcommon/core
    mfwindows:mfcommon/windows
    mfwindows_testkit:mfcommon/windows/testkit
    mfstartup:mfcommon/windows/startup
    perimetry:perimetry
    perimetry_print:perimetry/print
    eog:eog
    apps:apps)

# Layers that a library must not use although they lie below it: the perimetry program links no
# full-field library. Each entry is library-folder:forbidden-folder.
set(OSTREL_LAYER_EXCLUSIONS
    perimetry:fullfield/model
    perimetry:fullfield/recording
    perimetry/print:fullfield/model
    perimetry/print:fullfield/recording)
