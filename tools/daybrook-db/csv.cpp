// The CSV reader and the field quoting of the exporter.
#include "csv.h"

namespace dbtool {

CsvReader::CsvReader(std::string_view text) : text_(text) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") {
        pos_ = 3;
    }
}

bool CsvReader::Next(std::vector<std::string>& fields) {
    fields.clear();
    // Empty lines carry no row.
    while (pos_ < text_.size() && (text_[pos_] == '\n' || text_.substr(pos_, 2) == "\r\n")) {
        pos_ += text_[pos_] == '\n' ? 1 : 2;
        ++line_;
    }
    if (pos_ >= text_.size()) {
        return false;
    }
    rowLine_ = line_;
    for (;;) {
        std::string& field = fields.emplace_back();
        const std::size_t column = fields.size();
        if (pos_ < text_.size() && text_[pos_] == '"') {
            ReadQuoted(field, column);
        } else {
            ReadPlain(field, column);
        }
        if (pos_ >= text_.size()) {
            return true;
        }
        const char separator = text_[pos_];
        if (separator == ',') {
            ++pos_;
            continue;
        }
        if (separator == '\r') {
            if (text_.substr(pos_, 2) != "\r\n") {
                throw CsvSyntaxError(line_, column, "carriage return without a line feed");
            }
            ++pos_;
        }
        ++pos_;  // the line feed
        ++line_;
        return true;
    }
}

void CsvReader::ReadQuoted(std::string& field, std::size_t column) {
    const long startLine = line_;
    ++pos_;
    for (;;) {
        const std::size_t quote = text_.find('"', pos_);
        if (quote == std::string_view::npos) {
            throw CsvSyntaxError(startLine, column, "quoted field without its closing quote");
        }
        for (std::size_t i = pos_; i < quote; ++i) {
            line_ += text_[i] == '\n' ? 1 : 0;
        }
        field.append(text_.substr(pos_, quote - pos_));
        pos_ = quote + 1;
        if (pos_ < text_.size() && text_[pos_] == '"') {
            field += '"';
            ++pos_;
            continue;
        }
        break;
    }
    if (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '\r' && text_[pos_] != '\n') {
        throw CsvSyntaxError(line_, column, "text after the closing quote of a field");
    }
}

void CsvReader::ReadPlain(std::string& field, std::size_t column) {
    const std::size_t end = text_.find_first_of(",\r\n\"", pos_);
    const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
    if (stop < text_.size() && text_[stop] == '"') {
        throw CsvSyntaxError(line_, column, "quote inside a field that does not begin with one");
    }
    field.assign(text_.substr(pos_, stop - pos_));
    pos_ = stop;
}

void AppendCsvField(std::string& out, std::string_view field) {
    const bool needsQuotes = field.find_first_of(",\"\r\n") != std::string_view::npos ||
                             (!field.empty() && (field.front() == ' ' || field.back() == ' '));
    if (!needsQuotes) {
        out.append(field);
        return;
    }
    out += '"';
    for (const char c : field) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    out += '"';
}

}  // namespace dbtool
