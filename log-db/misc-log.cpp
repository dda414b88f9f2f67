/*
 * Maps rows of log_table to MiscLog records and builds their search conditions. The keyword
 * searches username, ip and the s columns. Extra OR'ed type clauses let chosen kinds of rows
 * satisfy the keyword group as a whole. fillFromStmt reads columns by position, in the order
 * columns() lists them.
 */
#include "misc-log.h"

#include <sqlite3.h>

#include "sqlite-column.h"

#include <memory>
#include <new>
#include <sstream>
#include <string>

MiscLog::MiscLog()
{
    clear();
}

void MiscLog::clear()
{
    type = 0;
    time = 0;
    username.clear();
    s_arg.clear();
    p_arg.clear();
}

// Text arguments go to s_arg and the rest to p_arg; the number overload stores its decimal form.
void MiscLog::pushArg(std::string value, bool text)
{
    (text ? s_arg : p_arg).push_back(std::move(value));
}

void MiscLog::pushArg(uint64_t value, bool text)
{
    pushArg(std::to_string(value), text);
}

void MiscLog::fillFromStmt(sqlite3_stmt* stmt)
{
    type = static_cast<uint32_t>(sqlite3_column_int(stmt, 0));
    ip = columnText(stmt, 1);
    username = columnText(stmt, 2);
    time = static_cast<uint64_t>(sqlite3_column_int64(stmt, 3));
    s_arg.clear();
    p_arg.clear();
    // The s columns start at index 4 and the p columns at 9, after type, ip, username and time.
    for (int k = 0; k < static_cast<int>(kMaxArgs); ++k)
        s_arg.push_back(columnText(stmt, 4 + k));
    for (int k = 0; k < static_cast<int>(kMaxArgs); ++k)
        p_arg.push_back(columnText(stmt, 9 + k));
}

namespace {

// "(type = T ...) OR " for each kind of row whose sentence holds the keyword.
std::string sentenceConditions(const std::vector<SentenceRows>& kinds)
{
    std::stringstream out;
    for (const SentenceRows& kind : kinds) {
        out << "(type = " << kind.type;
        // For example, type 7 with p1_in {a, b} gives "(type = 7 AND p1 IN ('a','b')) OR ". The
        // NOT IN form also admits a NULL p1, which NOT IN alone would not match.
        if (!kind.p1_in.empty()) {
            std::string list;
            for (const std::string& value : kind.p1_in) {
                std::unique_ptr<char, decltype(&sqlite3_free)> quoted(sqlite3_mprintf("%Q", value.c_str()),
                                                                       &sqlite3_free);
                if (!quoted)
                    throw std::bad_alloc();
                list += (list.empty() ? "" : ",") + std::string(quoted.get());
            }
            if (kind.p1_not_in)
                out << " AND (p1 IS NULL OR p1 NOT IN (" << list << "))";
            else
                out << " AND p1 IN (" << list << ")";
        }
        out << ") OR ";
    }
    return out.str();
}

}  // namespace

void MiscLogFilter::appendConditions(std::stringstream& out, bool indexed_dates) const
{
    // The p columns hold row ids and counters, not words: not searched.
    appendKeyword(out, {"username", "ip", "s1", "s2", "s3", "s4", "s5"}, sentenceConditions(sentence_rows));
    appendDateBounds(out, "time", indexed_dates);
    appendTypes(out);
}

const char* MiscLogFilter::tableName() const
{
    return "log_table";
}

const char* MiscLogFilter::columns() const
{
    return "type, ip, username, time, s1, s2, s3, s4, s5, p1, p2, p3, p4, p5";
}
