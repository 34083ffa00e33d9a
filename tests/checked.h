#pragma once

#include <QTest>

// Runs a helper that checks with QVERIFY, and ends the test if the helper failed.
#define CHECKED(call)                                                                              \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)
