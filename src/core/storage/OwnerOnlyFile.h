#pragma once

#include <QString>
#include <functional>
#include <optional>

// Secrets (the credential file, the pass phrase file) are for their owner's
// eyes only: one found open to other users is closed to them when opened.
class OwnerOnlyFile
{
public:
    // Tells the operator, without a box, what was found and done.
    using Notice = std::function<void(const QString& text)>;

    // Takes the rights of the group and of others from an existing file; the
    // text says which file and what was done (or why it could not be), and
    // there is none for a missing file or one that was private already.
    static std::optional<QString> restrict(const QString& path);
    // Neither the group nor others have any right to it (a missing file is private).
    static bool isPrivate(const QString& path);
};
