#pragma once

#include <QTest>

// Whether a test whose server (PostgreSQL, mosquitto, ser2net, D-Bus) is
// missing fails rather than skips: in CI (CI=true) and under scripts/test.sh,
// where a skip would let a broken set-up pass. Run by hand, it skips.
struct MissingServer
{
    static bool fails()
    {
        const QString ci = qEnvironmentVariable("CI");
        return ci.compare(u"true", Qt::CaseInsensitive) == 0 || ci == u"1" ||
               qEnvironmentVariableIsSet("QVL_TEST_REQUIRE_SERVERS");
    }
};

// Ends the test for want of its server, with `reason` (a C string).
#define SERVER_MISSING(reason)                                                                               \
    do {                                                                                                     \
        if (MissingServer::fails())                                                                          \
            QFAIL(reason);                                                                                   \
        QSKIP(reason);                                                                                       \
    } while (false)
