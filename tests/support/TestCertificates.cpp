/*
 * Makes short-lived RSA test certificates by running the openssl program. make() writes the
 * extension file, a CA, then a server key and request, and last has the CA sign that request.
 */
#include "TestCertificates.h"

#include "RunTool.h"
#include "TestFiles.h"

#include <QDir>
#include <QStandardPaths>

namespace {

// A self-signed CA in <stem>.crt/<stem>.key.
bool makeCa(const QString& stem)
{
    return runTool(TestCertificates::openssl(),
                   {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=QVL test CA",
                    "-keyout", stem + ".key", "-out", stem + ".crt"});
}

} // namespace

QString TestCertificates::openssl()
{
    // Given folders, findExecutable() searches only those and not PATH.
    return QStandardPaths::findExecutable("openssl", {"/usr/bin", "/usr/local/bin"});
}

bool TestCertificates::make(const QString& folder)
{
    if (openssl().isEmpty())
        return false;
    const QDir dir(folder);
    const QString ca = dir.filePath("ca");
    const QString server = dir.filePath("server");
    // The signing step takes the names from this file, since x509 -req does not copy a request's
    // extensions unless told to.
    writeFile(server + ".ext", "subjectAltName=DNS:localhost,IP:127.0.0.1\n");
    // && stops at the first failure; files already written stay in the folder.
    return makeCa(ca) &&
           runTool(openssl(), {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout",
                               server + ".key", "-out", server + ".csr"}) &&
           runTool(openssl(),
                   {"x509", "-req", "-in", server + ".csr", "-CA", ca + ".crt", "-CAkey", ca + ".key",
                    "-CAcreateserial", "-days", "2", "-extfile", server + ".ext", "-out", server + ".crt"});
}

QString TestCertificates::stranger(const QString& stem)
{
    return !openssl().isEmpty() && makeCa(stem) ? stem + ".crt" : QString();
}
