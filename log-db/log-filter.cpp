/*
 * Builds SQLite SQL text for log searches from a filter's keyword, date range, type list and
 * paging. Every query starts with "WHERE 1" so each condition can be appended as " AND (...)".
 * Subclasses supply the table, the column list and appendConditions, which calls the shared
 * keyword, date and type helpers. Searches add rowid ordering and paging, while the count query
 * uses indexed dates and no paging.
 */
#include "log-filter.h"

#include <sqlite3.h>

#include <cstdint>
#include <memory>

LogQueryFilter::LogQueryFilter() : date_from(0), date_to(0), limit(0), offset(0) {}

void LogQueryFilter::appendCondition(std::stringstream& out) const
{
    // The count passes true so its date bounds may use an index; searches pass false.
    appendConditions(out, true);
}

std::string LogQueryFilter::buildSearchSQL(bool newest_first, size_t page_limit, size_t page_offset) const
{
    std::stringstream out;
    out << "SELECT " << columns() << " FROM " << tableName() << " WHERE 1 ";
    appendConditions(out, false);
    appendPage(out, newest_first, page_limit, page_offset);
    return out.str();
}

std::string LogQueryFilter::toSearchSQL() const
{
    return buildSearchSQL(true, limit, offset);
}

std::string LogQueryFilter::toOldestFirstSQL(size_t page_limit, size_t page_offset) const
{
    return buildSearchSQL(false, page_limit, page_offset);
}

std::string LogQueryFilter::toCountSQL() const
{
    std::stringstream out;
    out << "SELECT COUNT(*) FROM " << tableName() << " WHERE 1 ";
    appendCondition(out);
    out << ";";
    return out.str();
}

std::string makeContainsLikePattern(const std::string& keyword)
{
    std::string pattern;
    pattern.reserve(keyword.size() + 8);
    pattern += '%';
    // Each LIKE wildcard and the escape character itself gets a backslash, matching the ESCAPE
    // clause appendLike writes; for example 50%_a becomes %50\%\_a%.
    for (char c : keyword) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    pattern += '%';
    return pattern;
}

std::string LogQueryFilter::keywordPattern() const
{
    std::unique_ptr<char, decltype(&sqlite3_free)> quoted(
        sqlite3_mprintf("%Q", makeContainsLikePattern(search_string).c_str()), &sqlite3_free);
    if (!quoted)
        throw std::bad_alloc();
    return quoted.get();
}

void LogQueryFilter::appendLike(std::stringstream& out, const char* column, const std::string& pattern)
{
    out << ' ' << column << " like " << pattern << " ESCAPE '\\'";
}

void LogQueryFilter::appendKeyword(std::stringstream& out, std::initializer_list<const char*> columns,
                                   const std::string& also) const
{
    if (search_string.empty())
        return;
    const std::string pattern = keywordPattern();
    // A non-empty `also` must end in " OR", since the first LIKE follows it directly.
    out << " AND (" << also;
    const char* separator = "";
    for (const char* column : columns) {
        out << separator;
        appendLike(out, column, pattern);
        separator = " OR";
    }
    out << ")";
}

void LogQueryFilter::appendDateBounds(std::stringstream& out, const char* column, bool indexed) const
{
    // A leading + on the column keeps SQLite from using an index for that term.
    const char* prefix = indexed ? "" : "+";
    // Bounds are seconds, the columns milliseconds: widen before multiplying so
    // dates after 2038 (or any int above 2147483) do not overflow.
    if (date_from != 0)
        out << " AND (" << prefix << column << " > " << static_cast<int64_t>(date_from) * 1000 << ")";
    if (date_to != 0)
        out << " AND (" << prefix << column << " < " << static_cast<int64_t>(date_to) * 1000 << ")";
}

void LogQueryFilter::appendTypes(std::stringstream& out) const
{
    if (log_type.empty())
        return;
    if (log_type.size() == 1) {
        out << " AND (type = " << log_type.front() << ")";
        return;
    }
    // With types 3 and 5 this writes " AND (0 OR type = 3 OR type = 5)"; the leading 0 lets every
    // type start with OR.
    out << " AND (0";
    for (int type : log_type)
        out << " OR type = " << type;
    out << ")";
}

void LogQueryFilter::appendPage(std::stringstream& out, bool newest_first, size_t limit, size_t offset)
{
    out << (newest_first ? " ORDER BY rowid DESC " : " ORDER BY rowid ASC ");
    // A limit of 0 writes no LIMIT clause; with offset 20 the tail becomes " LIMIT -1 OFFSET 20;".
    if (limit != 0)
        out << " LIMIT " << limit;
    if (offset != 0) {
        // SQLite accepts OFFSET only after a LIMIT; a negative limit means none.
        if (limit == 0)
            out << " LIMIT -1";
        out << " OFFSET " << offset;
    }
    out << ";";
}
