#pragma once

#include <QString>

#include <vector>

class MiscLog;
struct SentenceRows;

// The texts of the event log view: one rich-text sentence per record, with
// the names of files and folders coloured, and a plain tooltip with the full
// paths. Pure functions of their arguments.

// Writes the record's sentence (rich text, every text from the record
// escaped) and its plain tooltip. For a type without a sentence (8 to 16)
// both keep what the caller put in them.
void getLogString(const MiscLog& log, QString& text, QString& tooltip);
// The types getLogString has a sentence for: what the event log shows when
// no type is chosen, so that no row of it is left without words.
std::vector<int> logTypesWithSentence();
// The rows of a site's connection (logins, refusals, losses, sessions):
// what the "Login" type of the filter shows.
std::vector<int> connectionLogTypes();
// The kinds of rows of these types whose sentence, in the language of the
// moment, holds the keyword (any case) in its own words: the names, paths and
// addresses filled in are in the rows' columns, which the search reads
// itself. A reason of a refused login matches the rows of every refused login.
std::vector<SentenceRows> sentenceRowsHolding(const QString& keyword, const std::vector<int>& types);
// An anchor without link target showing the escaped text in the colour
// (six hex digits, no "#").
QString getColoredString(const QString& text, const QString& colour);
// The part of the path after its last "/" or "\"; the whole path without
// either; empty when the path ends with one.
QString getBaseName(const QString& path);
