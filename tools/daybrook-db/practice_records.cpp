// Record building for the generator: a zeroed record of a table, filled by field name.
#include "practice_records.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "field_text.h"
#include "qlmdb/dictionary.h"
#include "record_adder.h"

namespace dbtool {
namespace {

// One record of a table under construction; fields are looked up once by name.
class RecordFiller {
  public:
    // The table is looked up before the buffer is sized: members initialize in declaration order,
    // so table_ must stay declared ahead of bytes_, whose length comes from table_.recordLength. A
    // table name the dictionary lacks throws here, before there is a record to fill.
    explicit RecordFiller(const char* tableName)
        : table_(*Require(qlmdb::TableByName(tableName), tableName)), bytes_(table_.recordLength) {}

    // The reference points into the dictionary's table, not into bytes_, so it stays usable across
    // Clear and AddTo. AddLog relies on this to look its fields up once for the whole log.
    const qlmdb::Field& FieldNamed(std::string_view name) const {
        return *Require(qlmdb::FindField(table_, name), name);
    }
    // Starts each record from zero bytes, so nothing of the record before can remain and a field
    // that is never set is stored as zero.
    void Clear() { std::fill(bytes_.begin(), bytes_.end(), std::byte{0}); }
    void Set(const qlmdb::Field& field, std::int64_t value) { WriteFieldInt(field, value, bytes_); }
    void Set(std::string_view name, std::int64_t value) { Set(FieldNamed(name), value); }
    // A text that WriteFieldText refuses stops the run with the field's name, before AddTo can
    // pass on a record with that field unfinished.
    void SetText(const qlmdb::Field& field, std::string_view text) {
        if (!WriteFieldText(field, text, bytes_)) {
            throw std::logic_error("generated text too long for field " + std::string(field.name));
        }
    }
    void SetText(std::string_view name, std::string_view text) { SetText(FieldNamed(name), text); }
    // Passes on the whole buffer at the table's record length, fields that were not set included.
    // The filler can be cleared and used again for the next record.
    void AddTo(RecordAdder& adder) const {
        adder.Add(table_.number, qlmdb::RecordBytes(bytes_.data(), bytes_.size()));
    }

  private:
    // One check for both table and field lookups: a null result becomes an exception naming what
    // was asked for, such as "the dictionary has no Patient". Static, because the constructor
    // calls it while table_ is still being initialized.
    template <typename T>
    static T* Require(T* found, std::string_view name) {
        if (found == nullptr) {
            throw std::logic_error("the dictionary has no " + std::string(name));
        }
        return found;
    }

    const qlmdb::Table& table_;
    std::vector<std::byte> bytes_;
};

// Writes the patients, accounts and resources, each table through one filler that is reused for
// its rows. The guarantorId and coverageId of a PatientModel are not stored in the Patient record;
// it is the log entries that carry a guarantor and a coverage.
void AddPeople(RecordAdder& adder, const PracticeModel& model) {
    RecordFiller patient("Patient");
    for (const PatientModel& p : model.patients) {
        patient.Clear();
        patient.Set("patientId", p.patientId);
        patient.SetText("lastName", p.lastName);
        patient.SetText("firstName", p.firstName);
        patient.SetText("middleInitial", p.middleInitial);
        patient.AddTo(adder);
    }
    RecordFiller account("Account");
    for (const AccountModel& a : model.accounts) {
        account.Clear();
        account.Set("guarantorId", a.guarantorId);
        account.Set("billingType", a.billingType);
        account.AddTo(adder);
    }
    // Providers, staff members and operatories share this one table and are told apart by kind, so
    // kind has to be set along with id.
    RecordFiller resource("Provider");
    for (const ResourceModel& r : model.resources) {
        resource.Clear();
        resource.Set("kind", r.kind);
        resource.SetText("id", r.id);
        resource.Set("feeSchedule", r.feeSchedule);
        resource.SetText("lastName", r.lastName);
        resource.SetText("firstName", r.firstName);
        resource.SetText("middleInitial", r.middleInitial);
        resource.SetText("title", r.title);
        resource.Set("providerClass", r.providerClass);
        resource.SetText("idNumber", r.idNumber);
        resource.Set("inactive", r.inactive);
        resource.AddTo(adder);
    }
}

// Writes the lists that other records refer to by number. The fee and restorative members of a
// CodeModel have no field set here.
void AddLists(RecordAdder& adder, const PracticeModel& model) {
    RecordFiller code("ProcCode");
    for (const CodeModel& c : model.codes) {
        code.Clear();
        code.SetText("codeText", c.codeText);
        code.Set("codeId", c.codeId);
        code.SetText("description", c.description);
        // The model's toothScheme is stored under the field name toothInfo1: a code for a
        // quadrant, scheme 2, gets toothInfo1 = 2.
        code.Set("toothInfo1", c.toothScheme);
        code.Set("toothInfo2", c.toothInfo2);
        code.AddTo(adder);
    }
    RecordFiller definition("Definition");
    for (const DefinitionModel& d : model.definitions) {
        definition.Clear();
        definition.Set("defType", d.defType);
        definition.Set("defNumber", d.defNumber);
        definition.SetText("defText", d.defText);
        definition.AddTo(adder);
    }
    RecordFiller coverage("Coverage");
    for (const CoverageModel& c : model.coverages) {
        coverage.Clear();
        coverage.Set("coverageId", c.coverageId);
        // The plan and secondary coverage ids go in unchecked, so the few that are 0, negative or
        // name no plan reach the table as the model has them.
        coverage.Set("planId", c.planId);
        coverage.Set("secondaryCoverageId", c.secondaryCoverageId);
        coverage.AddTo(adder);
    }
    RecordFiller plan("InsPlan");
    for (const PlanModel& p : model.plans) {
        plan.Clear();
        plan.Set("planId", p.planId);
        plan.SetText("planName", p.planName);
        plan.AddTo(adder);
    }
    RecordFiller feeSchedule("FeeSchedule");
    for (const FeeScheduleNameModel& f : model.feeSchedules) {
        feeSchedule.Clear();
        feeSchedule.Set("number", f.number);
        feeSchedule.SetText("name", f.name);
        feeSchedule.AddTo(adder);
    }
}

// Pulls entries from the log one at a time and adds each before asking for the next, so the log is
// never held here as a whole. The log is used up afterwards.
void AddLog(RecordAdder& adder, LogGenerator& log,
            const std::function<void(std::int64_t)>& progress) {
    RecordFiller record("ProcLog");
    // Looked up ahead of the loop because the loop runs once per log entry; a search by name for
    // sixteen fields would otherwise be repeated for each of them.
    const qlmdb::Field& entryId = record.FieldNamed("entryId");
    const qlmdb::Field& patientId = record.FieldNamed("patientId");
    const qlmdb::Field& guarantorId = record.FieldNamed("guarantorId");
    const qlmdb::Field& recordType = record.FieldNamed("recordType");
    const qlmdb::Field& procDate = record.FieldNamed("procDate");
    const qlmdb::Field& entryDate = record.FieldNamed("entryDate");
    const qlmdb::Field& linkId = record.FieldNamed("linkId");
    const qlmdb::Field& coverageId = record.FieldNamed("coverageId");
    const qlmdb::Field& payClass = record.FieldNamed("payClass");
    const qlmdb::Field& subType = record.FieldNamed("subType");
    const qlmdb::Field& providerId = record.FieldNamed("providerId");
    const qlmdb::Field& amount = record.FieldNamed("amount");
    const qlmdb::Field& toothCode1 = record.FieldNamed("toothCode1");
    const qlmdb::Field& toothCode2 = record.FieldNamed("toothCode2");
    const qlmdb::Field& toothCode3 = record.FieldNamed("toothCode3");
    const qlmdb::Field& surfaceText = record.FieldNamed("surfaceText");
    LogEntry entry;
    while (log.Next(entry)) {
        record.Clear();
        record.Set(entryId, entry.entryId);
        record.Set(patientId, entry.patientId);
        record.Set(guarantorId, entry.guarantorId);
        // The cast keeps the value in 0..255. Where char is signed, a char holding the byte 0xC8
        // would otherwise widen to -56 instead of 200.
        record.Set(recordType, static_cast<unsigned char>(entry.recordType));
        record.Set(procDate, entry.procDate);
        record.Set(entryDate, entry.entryDate);
        record.Set(linkId, entry.linkId);
        record.Set(coverageId, entry.coverageId);
        record.Set(payClass, entry.payClass);
        record.Set(subType, entry.subType);
        record.SetText(providerId, entry.providerId);
        record.Set(amount, entry.amount);
        record.Set(toothCode1, entry.toothCode1);
        record.Set(toothCode2, entry.toothCode2);
        record.Set(toothCode3, entry.toothCode3);
        record.SetText(surfaceText, entry.surfaceText);
        record.AddTo(adder);
        // Reports at multiples of 4096 to keep the callback cheap. With 10,000 entries progress is
        // called at 4096 and 8192, and once more after the loop with 10,000.
        if (progress && log.produced() % 4096 == 0) {
            progress(log.produced());
        }
    }
    // Gives the final count even when it is no multiple of 4096, or is 0. When it is a multiple,
    // the same count is reported twice.
    if (progress) {
        progress(log.produced());
    }
}

}  // namespace

// Leaves the last commit to the caller. An adder working in steps of 50,000 has committed 100,000
// of 120,000 records by the end, and the other 20,000 wait for adder.Commit(). The log should be
// generated from the same model, since its entries refer to the model's ids.
void AddPractice(RecordAdder& adder, const PracticeModel& model, LogGenerator& log,
                 const std::function<void(std::int64_t)>& progress) {
    AddPeople(adder, model);
    AddLists(adder, model);
    AddLog(adder, log, progress);
}

}  // namespace dbtool
