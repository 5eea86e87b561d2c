// A stand-in for the pupil measuring library; its entry is never called.
#define EXPORT extern "C" __attribute__((visibility("default")))

#ifndef PUPIL_DOUBLE_WITHOUT_ENTRY
EXPORT int getPupil()
{
    return 0;
}
#endif

EXPORT int PupilTest_Present()
{
    return 1;
}
