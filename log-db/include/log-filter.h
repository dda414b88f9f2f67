#pragma once

#include <cstddef>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

// Fields and SQL shared by the general-log and transfer-log filters. A
// filter is a keyword, a date range, a set of event types and a page; each
// kind names its table, its columns and the conditions the fields make.
class LogQueryFilter {
public:
    LogQueryFilter();
    virtual ~LogQueryFilter() = default;

    // The conditions after "WHERE 1", as the count writes them.
    void appendCondition(std::stringstream& out) const;
    // The page of rows newest first.
    std::string toSearchSQL() const;
    std::string toCountSQL() const;
    // The same rows in storage order (oldest first) with an explicit window;
    // lets a reader fetch a page near the old end without skipping the table.
    std::string toOldestFirstSQL(size_t page_limit, size_t page_offset) const;

    std::string search_string;  // UTF-8 keyword; empty means no keyword condition
    int date_from;              // seconds since 1970, exclusive; 0 means no bound
    int date_to;                // seconds since 1970, exclusive; 0 means no bound
    std::vector<int> log_type;  // types to include; empty means every type
    size_t limit;               // rows per page; 0 means no limit
    size_t offset;              // rows to skip

protected:
    virtual const char* tableName() const = 0;
    // The columns a search reads, comma-separated.
    virtual const char* columns() const = 0;
    // indexed_dates: see appendDateBounds.
    virtual void appendConditions(std::stringstream& out, bool indexed_dates) const = 0;

    // The quoted LIKE pattern for the keyword, wildcards in the keyword escaped
    // so that they match only themselves.
    std::string keywordPattern() const;
    // " <column> like <pattern> ESCAPE '\'"
    static void appendLike(std::stringstream& out, const char* column, const std::string& pattern);
    // With a keyword: " AND (" and a LIKE of it on each of columns, ORed,
    // after `also` (conditions written whole, each ending " OR "): a cheap
    // test first spares the row its LIKEs.
    void appendKeyword(std::stringstream& out, std::initializer_list<const char*> columns,
                       const std::string& also = std::string()) const;
    // With `indexed` false the column is written as "+column", which keeps
    // SQLite from answering a page through the date index: that would sort
    // every row in the range to restore row id order, while walking the table
    // by row id stops as soon as the page is full. Counts use the index.
    void appendDateBounds(std::stringstream& out, const char* column, bool indexed) const;
    // One type is written as an equality so that the type index serves it in
    // row id order; several keep the OR form, which SQLite scans rather than sorts.
    void appendTypes(std::stringstream& out) const;
    // " ORDER BY rowid DESC|ASC" with the page clauses and the closing ";".
    static void appendPage(std::stringstream& out, bool newest_first, size_t limit, size_t offset);

private:
    std::string buildSearchSQL(bool newest_first, size_t page_limit, size_t page_offset) const;
};

// Makes a LIKE pattern that finds `keyword` anywhere in a text: "%", "_" and the
// escape character itself are escaped with "\" (the pattern needs ESCAPE '\').
std::string makeContainsLikePattern(const std::string& keyword);
