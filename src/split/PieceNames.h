#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

// The naming of pieces and the joining of folders and names.

inline const QString DefaultEnding = QStringLiteral(".Snabbed_");

// The most digits a piece number is written with.
inline constexpr int MaxPieceDigits = 10;

// How the pieces of a series are named after their piece base. Piece j is the
// base followed by suffix(j):
// - own names: the piece-name ending and j in decimal, with no leading zeros
//   (Setup.exe.Snabbed_1 ... _12), or with leading zeros to a fixed number of
//   digits (Setup.exe.Snabbed_01 ... _12), so that the names sort;
// - numbered names of other tools: a separator ("." or nothing) and a number
//   of a fixed number of digits counting from 0 or 1 (file.zip.001, x00);
// - lettered names of GNU split: a fixed number of letters a-z (xaa, xab, ...);
// - the widening names GNU split gives when it chooses their length itself:
//   numbered (from 0) or lettered names of two characters that grow by two
//   characters whenever those of one length run out: xaa ... xyz, xzaaa ...
//   xzyzz, xzzaaaa, ...; x00 ... x89, x9000 ... x9899, x990000, ...
// A text converts to the own names with that ending and no leading zeros,
// which is what the program writes unless told otherwise.
class PieceNaming
{
public:
    enum class Form { Own, Numbered, Lettered };

    PieceNaming(const QString &ending = DefaultEnding);   // NOLINT: a text is an ending
    // Own names whose numbers have digits digits, with leading zeros; 0 means
    // no leading zeros. A number that needs more digits is written whole.
    static PieceNaming OwnWithDigits(const QString &ending, int digits);
    static PieceNaming Numbered(const QString &separator, int digits, int first);
    static PieceNaming Lettered(int letters);
    // GNU split's widening names: numbered ones after the separator when
    // numbered is true, else lettered ones.
    static PieceNaming Widening(bool numbered, const QString &separator = QString());

    Form form() const { return m_form; }
    // The piece-name ending of own names; the separator of numbered names;
    // empty for lettered names.
    const QString &ending() const { return m_ending; }
    int digits() const { return m_digits; }
    // The number of piece 1 in numbered names.
    int first() const { return m_first; }
    bool isOwn() const { return m_form == Form::Own; }
    // The same names as this one up to where a widening series grows longer:
    // the widening naming of a numbered-from-0 or lettered naming of two
    // characters; this naming itself when there is none.
    PieceNaming widening() const;

    // The text after the base of piece j (j >= 1); empty when the form has no
    // name for piece j (lettered and numbered names run out).
    QString suffix(int j) const;
    // The piece j >= 1 whose suffix is exactly text, or 0 when text is no
    // suffix of this naming. Case-sensitive.
    int numberOf(QStringView text) const;
    // What the names of a series look like after the base, "*" standing for
    // the number: .Snabbed_*, .*, *.
    QString pattern() const;

    bool operator==(const PieceNaming &) const = default;

private:
    QString widenedSuffix(int j) const;
    int widenedNumberOf(QStringView text) const;

    Form m_form = Form::Own;
    QString m_ending;
    int m_digits = 0;
    int m_first = 1;
    bool m_widens = false;
};

// The decimal digits of count (at least 1).
int DigitsFor(qint64 count);

// The naming of a new series of count pieces: own names with the ending;
// with leading zeros when minimumDigits is above 0, as many digits as count
// needs and at least minimumDigits.
PieceNaming NamingForSplit(const QString &ending, int minimumDigits, qint64 count);

// PieceBase + the naming's suffix of j: Setup.exe.Snabbed_1, ..._10; empty
// when the naming has no name for piece j.
QString PieceName(const QString &pieceBase, const PieceNaming &naming, int j);

// The part of a path after its last separator (the whole path without one).
QString FileNamePart(const QString &path);

// Folder + separator + name; a folder that already ends in a separator (a root)
// gets none added.
QString JoinFolder(const QString &folder, const QString &name);

// The folder of a path: everything before its last separator, or the root
// itself ("/" for "/file").
QString FolderOf(const QString &path);
