# The layer graph: name:folder:uses, one entry a library. A library may include headers of
# itself, of the libraries it uses (comma-separated) and of all they may use, nothing else; a
# use is listed before its user, so the libraries are added in this order and the graph has no
# cycle. The layer_order test enforces this, and the topic order inside the common base and the
# widget rule of cmake/topics.cmake.
# A test kit (<library>/testkit) uses its library and the kits it builds on. The tests of a
# library are checked as part of its test kit when it has one; otherwise they may use the test
# kits of what their library may use. No file outside tests/ and testkit/ folders includes a
# test kit.
set(OSTREL_LAYERS
    platform:platform
    platform_testkit:platform/testkit:platform
    common:common:platform
    common_testkit:common/testkit:common,platform_testkit
    records:records:common
    records_testkit:records/testkit:records,common_testkit
    devices:devices:common
    devices_testkit:devices/testkit:devices,common_testkit
    mfdisplay:mfcommon/display:common
    imaging:imaging:records,devices,mfdisplay
    ffmodel:fullfield/model:records,devices,mfdisplay
    ffmodel_testkit:fullfield/model/testkit:ffmodel,records_testkit,devices_testkit
    ffrecording:fullfield/recording:ffmodel,imaging
    mfcore:mfcommon/core:records,devices,mfdisplay
    mfwindows:mfcommon/windows:mfcore,imaging
    mfwindows_testkit:mfcommon/windows/testkit:mfwindows,records_testkit,devices_testkit
    mfstartup:mfcommon/windows/startup:mfwindows
    perimetry:perimetry:mfwindows
    perimetry_print:perimetry/print:perimetry
    eog:eog:imaging
    apps:apps:ffrecording,mfstartup,perimetry_print,eog)
