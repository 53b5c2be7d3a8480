// Test entry. Test programs of widgets (built with KINO_TEST_GUI) run under a QApplication on the
// offscreen platform, those of the 3D views (KINO_TEST_GL) with OpenGL prepared as the program does;
// every other test program needs and gets only a QCoreApplication.
#ifdef KINO_TEST_GL
#include "scene/OpenGLSetup.h"
#endif
#ifdef KINO_TEST_GUI
#include <QApplication>
#else
#include <QCoreApplication>
#endif
#include <gtest/gtest.h>

#if defined(__SANITIZE_THREAD__)
// Under ThreadSanitizer (KINO_TSAN): the libraries we did not build with it (Qt, OSG, GL, glib) lock
// in ways it cannot see; scripts/tsan.supp names them. TSAN_OPTIONS set by hand still applies.
extern "C" const char* __tsan_default_options()
{
    return "suppressions=" KINO_SOURCE_DIR "/scripts/tsan.supp:second_deadlock_stack=1:exitcode=66";
}
#endif

int main(int argc, char** argv)
{
#ifdef KINO_TEST_GUI
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef KINO_TEST_GL
    prepareOpenGLForViews();
#endif
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
