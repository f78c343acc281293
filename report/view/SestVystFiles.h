// The file writers of a report's output: page pictures (EMF, WMF), the
// spool stream and its reader, character text, HTML and RTF. They work on
// the output pages (TSestVystup) and read what a placed element does not
// keep from its template element. Every writer reports whether it wrote
// everything; files are written through a temporary file and renamed, so a
// failed write never leaves a partial file.
#pragma once

#include "report/print/SestZnakPole.h"
#include "report/run/SestVyst.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

namespace report {

// ---- page pictures

// Draws page pageIndex (stored pages while a stored output is shown) and
// writes it as an enhanced metafile or as a placeable WMF. Full paper: the
// page on the whole sheet with its margins. False for a page outside the
// output or when the picture cannot be written.
bool SavePageMetafile(TSestVystup& output, QIODevice& stream, int pageIndex, bool fullPaper, bool withBackground,
                      bool enhanced);
// Whether the name asks for the plain metafile format (".wmf" in any case).
bool IsWmfFileName(const QString& fileName);
// The name without its extension ("a.b.emf" gives "a.b"; a name that is
// only an extension, such as ".bmp", stays whole).
QString WithoutExtension(const QString& fileName);
// The name with its extension replaced by the number and then the name's
// own extension when that is one of `extensions` (any case), else
// `defaultExtension` ("a.emf" and 2 give "a2.emf", "A.WMF" "A2.WMF").
QString NumberedFileName(const QString& fileName, int number, const QStringList& extensions,
                         const QString& defaultExtension);

// ---- spool streams

// The whole output (every page on the full sheet) in the spool layout.
// Nothing is written for an output without pages.
bool SaveSpool(TSestVystup& output, QIODevice& stream, bool withBackground, const QString& documentName);
// Reads a spool stream as a stored output: the sheet becomes 826 x 1169
// without margins and the pages replace the output's pages. Every size and
// offset is checked against the bytes left; false for a stream that does
// not hold what it says (the pages read before stay).
bool LoadSpool(TSestVystup& output, QIODevice& stream);

// ---- character text

// The element's laid-out lines on the character page (text kinds only).
void WriteToCharPage(const TVystPrvek& element, TZnakovePole& charPage, int offsetX, int offsetY);
// Pages startPage..endPage (from 1) as character text, `copies` times;
// `cancelled` is read between elements. False when cancelled or when the
// stream did not take the text.
bool WriteText(TSestVystup& output, QIODevice& stream, int startPage, const std::function<bool()>& cancelled,
               int copies, int endPage);
// Every page once into the file; false with a Czech reason when it cannot
// be written (the file is then left as it was).
bool WriteTextFile(TSestVystup& output, const QString& fileName, QString* error = nullptr);

// ---- HTML

// "#rrggbb" of a Windows colour value.
QString HtmlColor(TColor color);
// "solid", "dashed", "dotted" or "" for a pen style.
QString HtmlBorderStyle(int penStyle);
// The text with "&", "<", ">" and the double quote written as entities and
// characters Windows-1250 cannot hold as character references.
QString HtmlEscape(const QString& text);

void WriteHtmlHeader(QByteArray& out);
void WriteHtmlFooter(QByteArray& out);
// One page as positioned divisions; pictures and barcodes go as BMP files
// into pictureFolder named after pictureBaseName (its extension replaced by
// the element's number and ".bmp"). False for a page outside the output or
// when a picture file cannot be written.
bool WriteHtmlPage(const TSestVystup& output, QByteArray& out, const QString& pictureFolder, int pageIndex,
                   const QString& pictureBaseName, QString* error = nullptr);
// One element's divisions (empty for an element HTML does not show).
bool WriteHtmlFragment(const TVystPrvek& element, int offsetX, int offsetY, QByteArray& fragment,
                       const QString& pictureName, const QString& pictureFolder, QString* error = nullptr);

// ---- RTF

int HundredthsToTwips(int value);
// Text for RTF: "\", "{" and "}" escaped, other ASCII as it is, Windows-1250
// letters as "\'xx", other characters as "\uN?", control characters dropped.
QByteArray RtfEscape(const QString& text);
void AddRtfFonts(const TVystPrvek& element, QStringList& fontTable);
void AddRtfColours(const TVystPrvek& element, QStringList& colourTable);
void WriteRtfFragment(const TVystPrvek& element, const QStringList& fontTable, const QStringList& colourTable,
                      QByteArray& fragment, int offsetY, int offsetX);
// The whole output as one RTF document.
void WriteRtf(const TSestVystup& output, QByteArray& out);
bool WriteRtfFile(const TSestVystup& output, const QString& fileName, QString* error = nullptr);

} // namespace report
