// The CSV reader, its buffer refilled a chunk at a time, and the field quoting of the exporter.
#include "csv.h"

#include <algorithm>

namespace dbtool {

// At the end of the text the view is empty and the result 0, which a CsvReader takes as the end.
// pos_ never passes the text's size, so substr does not throw.
std::size_t CsvText::Read(std::span<char> into) {
    const std::string_view next = text_.substr(pos_, std::min(into.size(), mostPerRead_));
    next.copy(into.data(), next.size());
    pos_ += next.size();
    return next.size();
}

// Looks for a line feed outside quotes. The scan state outlives a refill, so a row spread over
// many chunks is searched once, not again from its start each time.
bool CsvReader::HaveRow() {
    if (rowWhole_) {
        return true;
    }
    for (;;) {
        const std::string_view rest = text_.substr(pos_);
        while (scanned_ < rest.size()) {
            // Inside quotes a line feed is data, so only a quote is looked for. A doubled quote
            // flips inQuotes_ twice and leaves it as it was.
            const std::size_t hit = rest.find_first_of(inQuotes_ ? "\"" : "\"\n", scanned_);
            if (hit == std::string_view::npos) {
                scanned_ = rest.size();
                break;
            }
            scanned_ = hit + 1;
            if (rest[hit] == '\n') {
                rowWhole_ = true;
                return true;
            }
            inQuotes_ = !inQuotes_;
        }
        if (atEnd_) {
            // A last row without a line feed still counts as a row.
            return !rest.empty();
        }
        // Tested before each refill, so an unclosed quote cannot draw the whole source into
        // memory.
        if (rest.size() > kMaxRowBytes) {
            throw RowTooLong();
        }
        Refill();
    }
}

void CsvReader::Refill() {
    // From here until text_ is set again below, the old view must not be read, since erase and
    // resize move the bytes. scanned_ counts from pos_, so it stays right when pos_ becomes 0.
    buffer_.erase(0, pos_);
    const std::size_t kept = text_.size() - pos_;
    pos_ = 0;
    if (buffer_.size() < kept + kChunkBytes) {
        buffer_.resize(kept + kChunkBytes);
    }
    const std::size_t read = source_.Read(std::span<char>(buffer_).subspan(kept));
    atEnd_ = read == 0;
    // The view ends at the bytes just read; the buffer beyond them may hold leftovers.
    text_ = std::string_view(buffer_).substr(0, kept + read);
}

CsvSyntaxError CsvReader::RowTooLong() const {
    long line = line_;
    std::size_t column = 1;
    bool quoted = false;
    for (const char c : text_.substr(pos_)) {
        quoted = c == '"' ? !quoted : quoted;
        line += c == '\n' ? 1 : 0;
        column += c == ',' && !quoted ? 1 : 0;
    }
    return CsvSyntaxError(line, column,
                          "row longer than " + std::to_string(kMaxRowBytes) + " bytes");
}

void CsvReader::Consume(std::size_t bytes) {
    pos_ += bytes;
    ForgetScan();
}

void CsvReader::ForgetScan() {
    // These three describe the text from pos_ on, so they must be cleared whenever pos_ moves past
    // parsed bytes.
    scanned_ = 0;
    inQuotes_ = false;
    rowWhole_ = false;
}

bool CsvReader::Next(std::vector<std::string>& fields) {
    fields.clear();
    if (atStart_) {
        atStart_ = false;
        // HaveRow comes first because a source may hand out a byte at a time, and the mark's three
        // bytes must all be in the buffer.
        if (HaveRow() && text_.substr(pos_, 3) == "\xEF\xBB\xBF") {
            Consume(3);
        }
    }
    // Empty lines carry no row.
    for (;;) {
        if (!HaveRow()) {
            return false;
        }
        if (text_[pos_] != '\n' && text_.substr(pos_, 2) != "\r\n") {
            break;
        }
        Consume(text_[pos_] == '\n' ? 1 : 2);
        ++line_;
    }
    rowLine_ = line_;
    // The whole row is in the buffer now: what follows parses it as if the text ended there.
    ForgetScan();
    // Each pass adds one field. After a comma the loop runs again even at the end of the text, so
    // "a," gives two fields, the second empty.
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
            // Reports the line of the opening quote, since the search may have run over many
            // lines.
            throw CsvSyntaxError(startLine, column, "quoted field without its closing quote");
        }
        for (std::size_t i = pos_; i < quote; ++i) {
            line_ += text_[i] == '\n' ? 1 : 0;
        }
        field.append(text_.substr(pos_, quote - pos_));
        pos_ = quote + 1;
        if (pos_ < text_.size() && text_[pos_] == '"') {
            // Two quotes stand for one: "a""b" in the file becomes a"b.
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

// An embedded quote is doubled, so a"b is written as "a""b". An empty field is written as nothing
// at all.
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
