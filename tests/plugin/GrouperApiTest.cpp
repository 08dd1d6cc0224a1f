// Groupers as objects: several table sets open at once, each grouping as the
// default processor does on the same tables, from many threads; opening that
// fails says why, through a status the caller owns.

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "DemoTables.h"
#include "casemix/casemix.h"
#include "plugin/Processor.h"
#include "settings/PassPhraseSetting.h"
#include "tableformat/Sha256.h"
#include "tablefiles/SyntheticTables.h"
#include "tablefiles/TableCipher.h"

namespace casemix {
namespace {

namespace fs = std::filesystem;

std::string passPhrase() {
    return readPassPhraseFile(std::string(CASEMIX_SOURCE_DIR) + "/config/casemix.conf").value_or("");
}

// A folder of enciphered tables made from plain texts; removed with the object.
class TableFolder {
public:
    TableFolder(const std::string& name, const PlainTextTables& tables) {
        path_ = fs::temp_directory_path() / ("casemix-grouper-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(path_);
        fs::create_directories(path_);
        for (const auto& [file, text] : tables.files) write(file, text);
    }
    ~TableFolder() { fs::remove_all(path_); }
    void write(const std::string& file, const std::string& plain) const {
        std::string cipher;
        encipherTableText(plain, passPhrase(), cipher);
        std::ofstream(path_ / file, std::ios::binary) << cipher;
    }
    std::string path() const { return path_.string(); }

private:
    fs::path path_;
};

struct Opened {
    casemix_grouper* grouper = nullptr;
    casemix_status status{CASEMIX_OK, nullptr};
    ~Opened() {
        casemix_close(grouper);
        casemix_status_clear(&status);
    }
    std::string reason() const { return status.reason != nullptr ? status.reason : ""; }
};

void open(Opened& opened, const std::string& folder, uint32_t flags = 0, const char* phrase = nullptr) {
    const std::string given = phrase != nullptr ? phrase : passPhrase();
    casemix_options options{};
    options.size = sizeof options;
    options.pass_phrase = given.c_str();
    options.flags = flags;
    opened.grouper = casemix_open(folder.c_str(), &options, &opened.status);
}

std::string group(const casemix_grouper* grouper, const std::string& request) {
    char* response = nullptr;
    size_t length = 0;
    if (casemix_group_alloc(grouper, request.data(), request.size(), &response, &length) != CASEMIX_OK) return "";
    std::string text(response, length);
    casemix_free(response);
    return text;
}

std::vector<std::string> requestsOfEveryMode(double scale) {
    std::vector<std::string> requests = testing::exampleRequests();
    for (const char* mode : {"APC", "ACC", "PCC", "NCC", "NAC", "EM", "NRD"}) {
        SyntheticRequestOptions options;
        options.mode = mode;
        options.count = 20;
        options.tables.scale = scale;
        for (std::string& request : syntheticRequests(options)) requests.push_back(std::move(request));
    }
    requests.push_back("not json");
    requests.push_back(R"({"Group":"RENAL","Spell":{"Episodes":[]}})");
    return requests;
}

TEST(GrouperApi, GroupsAsTheDefaultProcessorDoesWithTheSameTables) {
    const PlainTextTables plain = testing::demoTables();
    TableFolder folder("demo", plain);
    Opened opened;
    open(opened, folder.path());  // no trailing separator
    ASSERT_NE(opened.grouper, nullptr) << opened.reason();
    EXPECT_EQ(opened.status.code, CASEMIX_OK);
    EXPECT_EQ(opened.status.reason, nullptr);

    Processor processor;
    PlainTextTables tables = testing::demoTables();
    ASSERT_TRUE(processor.prepareFrom(tables)) << processor.lastPrepareError();
    std::vector<char> buffer(1 << 20);
    for (const std::string& request : requestsOfEveryMode(1.0)) {
        processor.Process(0, request.c_str(), buffer.data(), uint32_t(buffer.size()));
        EXPECT_EQ(group(opened.grouper, request), std::string(buffer.data())) << request;
        // The buffer form keeps the contract of CS_Process.
        std::vector<char> own(buffer.size());
        const uint32_t result = casemix_group(opened.grouper, request.data(), request.size(), own.data(), 1 << 20);
        EXPECT_EQ(result, std::strlen(buffer.data()) + 1);
        EXPECT_STREQ(own.data(), buffer.data());
    }
    // A request need not end in a NUL: only length bytes are read.
    const std::string request = testing::exampleRequests().front();
    const std::string padded = request + "garbage";
    char* response = nullptr;
    size_t length = 0;
    ASSERT_EQ(casemix_group_alloc(opened.grouper, padded.data(), request.size(), &response, &length), CASEMIX_OK);
    EXPECT_EQ(std::string(response, length), group(opened.grouper, request));
    casemix_free(response);
    EXPECT_EQ(casemix_group(opened.grouper, nullptr, 0, buffer.data(), 256), 3u);
    EXPECT_STREQ(buffer.data(), "{}");
    EXPECT_EQ(casemix_group(opened.grouper, request.data(), request.size(), buffer.data(), 255), 0u);
}

TEST(GrouperApi, ReportsTheFingerprintModesAndTablesInItsInfo) {
    const PlainTextTables plain = testing::demoTables();
    TableFolder folder("info", plain);
    Opened opened;
    open(opened, folder.path() + "/");
    ASSERT_NE(opened.grouper, nullptr) << opened.reason();

    // The digest of the seven deciphered texts in their fixed order.
    Sha256 digest;
    for (const char* file : ReferenceDatabase::kFileNames) {
        std::string cipher, deciphered;
        encipherTableText(plain.files.at(file), passPhrase(), cipher);
        decipherTableText(cipher, passPhrase(), deciphered);
        digest.add(deciphered);
    }
    EXPECT_EQ(casemix_fingerprint(opened.grouper), digest.hex());

    char* text = nullptr;
    size_t length = 0;
    ASSERT_EQ(casemix_info(opened.grouper, &text, &length), CASEMIX_OK);
    rapidjson::Document info;
    info.Parse(text, length);
    casemix_free(text);
    ASSERT_FALSE(info.HasParseError());
    EXPECT_STREQ(info["Version"].GetString(), casemix_version());
    EXPECT_EQ(info["Tables"]["Fingerprint"].GetString(), digest.hex());
    EXPECT_FALSE(info["Tables"]["Verified"].GetBool());  // no manifest beside these tables
    EXPECT_EQ(info["Tables"]["Files"].Size(), 7u);
    for (const auto& file : info["Tables"]["Files"].GetArray()) EXPECT_TRUE(file["Succeeded"].GetBool());
    std::vector<std::string> modes;
    for (const auto& mode : info["Modes"].GetArray()) {
        modes.push_back(mode["Code"].GetString());
        EXPECT_STREQ(mode["Status"].GetString(), "ready");
    }
    EXPECT_EQ(modes, (std::vector<std::string>{"ACC", "APC", "EM", "NAC", "NCC", "NRD", "PCC"}));
    EXPECT_EQ(info["Status"]["Code"].GetInt(), CASEMIX_OK);
    EXPECT_EQ(std::string(info["Tables"]["Folder"].GetString()), folder.path() + "/");

    char* schema = nullptr;
    ASSERT_EQ(casemix_schema(opened.grouper, &schema, &length), CASEMIX_OK);
    std::vector<char> buffer(1 << 20);
    Processor processor;
    PlainTextTables tables = testing::demoTables();
    processor.prepareFrom(tables);
    processor.GetSchema(buffer.data(), uint32_t(buffer.size()));
    EXPECT_EQ(std::string(schema, length), std::string(buffer.data()));
    casemix_free(schema);
}

TEST(GrouperApi, TwoTableSetsGroupOnManyThreadsAtOnceAndCloseApart) {
    TableFolder demo("two-demo", testing::demoTables());
    TableFolder synthetic("two-synthetic", synthesizeTables(SyntheticTableOptions{0.05, 7}));
    auto* first = new Opened;
    Opened second;
    open(*first, demo.path());
    open(second, synthetic.path());
    ASSERT_NE(first->grouper, nullptr) << first->reason();
    ASSERT_NE(second.grouper, nullptr) << second.reason();
    EXPECT_NE(std::string(casemix_fingerprint(first->grouper)), casemix_fingerprint(second.grouper));

    const std::vector<std::string> requests = requestsOfEveryMode(0.05);
    std::vector<std::string> expectedFirst, expectedSecond;
    for (const std::string& request : requests) {
        expectedFirst.push_back(group(first->grouper, request));
        expectedSecond.push_back(group(second.grouper, request));
    }
    EXPECT_NE(expectedFirst, expectedSecond);

    std::atomic<int> mismatches{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < 8; ++t)
        workers.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                for (size_t i = 0; i < requests.size(); ++i) {
                    const size_t k = (i + t * 11) % requests.size();
                    const bool useFirst = (k + t) % 2 == 0;
                    const std::string response = group(useFirst ? first->grouper : second.grouper, requests[k]);
                    if (response != (useFirst ? expectedFirst[k] : expectedSecond[k])) ++mismatches;
                }
        });
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(mismatches.load(), 0);

    delete first;
    for (size_t k = 0; k < requests.size(); ++k) EXPECT_EQ(group(second.grouper, requests[k]), expectedSecond[k]);
}

TEST(GrouperApi, OpeningADamagedSetSaysWhy) {
    const PlainTextTables plain = testing::demoTables();
    struct Case {
        const char* name;
        std::function<void(const TableFolder&)> damage;
        const char* phrase;
        int32_t code;
        const char* reasonHolds;
    };
    // The set with every row of one table that starts with prefix left out.
    auto without = [&](const char* file, const std::string& prefix) {
        return [&plain, file, prefix](const TableFolder& f) {
            std::string kept;
            std::istringstream rows(plain.files.at(file));
            for (std::string row; std::getline(rows, row);)
                if (row.rfind(prefix, 0) != 0) kept += row + "\n";
            f.write(file, kept);
        };
    };
    const std::vector<Case> cases = {
        {"missing file", [](const TableFolder& f) { fs::remove(fs::path(f.path()) / "Trimpoint.csv.enc"); }, nullptr,
         CASEMIX_TABLES_FAILED, "Trimpoint.csv.enc"},
        {"no such folder", [](const TableFolder& f) { fs::remove_all(f.path()); }, nullptr, CASEMIX_TABLES_FAILED,
         "ValidationLists.csv.enc"},
        {"a trigger kind missing", without("TriggerAndRulesToHrg.csv.enc", "Core4,"), nullptr, CASEMIX_MODE_FAILED,
         "mode APC could not be prepared: trigger kind Core4/ICD is not in TriggerAndRulesToHrg.csv.enc"},
        {"a code list missing", without("Lists.csv.enc", "MTPH,"), nullptr, CASEMIX_MODE_FAILED,
         "mode APC could not be prepared: code list MTPH is not in Lists.csv.enc"},
    };
    for (const Case& c : cases) {
        TableFolder folder(std::string("damaged-") + std::to_string(&c - cases.data()), plain);
        c.damage(folder);
        Opened refused;
        open(refused, folder.path(), 0, c.phrase);
        EXPECT_EQ(refused.grouper, nullptr) << c.name;
        EXPECT_EQ(refused.status.code, c.code) << c.name;
        EXPECT_NE(refused.reason().find(c.reasonHolds), std::string::npos) << c.name << ": " << refused.reason();

        // Kept open, it tells what it could in its info and answers as an unprepared library does.
        Opened kept;
        open(kept, folder.path(), CASEMIX_OPEN_KEEP_FAILED, c.phrase);
        ASSERT_NE(kept.grouper, nullptr) << c.name;
        EXPECT_EQ(casemix_grouper_code(kept.grouper), c.code) << c.name;
        EXPECT_EQ(kept.reason(), refused.reason()) << c.name;
        const std::string apcRequest =
            R"({"Group":"APC","Spell":{"Id":"S","Episodes":[{"Id":"1","Age":"40","SEX":"1","Diagnosis":["K359"]}]}})";
        const std::string response = group(kept.grouper, apcRequest);
        EXPECT_NE(response.find("\"Success\":false"), std::string::npos) << c.name << ": " << response;
    }
}

TEST(GrouperApi, RefusesMissingArgumentsWithAReason) {
    Opened opened;
    opened.grouper = casemix_open(nullptr, nullptr, &opened.status);
    EXPECT_EQ(opened.grouper, nullptr);
    EXPECT_EQ(opened.status.code, CASEMIX_INVALID_ARGUMENT);
    EXPECT_FALSE(opened.reason().empty());

    casemix_options tooSmall{};
    tooSmall.size = 1;
    EXPECT_EQ(casemix_open("tables", &tooSmall, &opened.status), nullptr);
    EXPECT_EQ(opened.status.code, CASEMIX_INVALID_ARGUMENT);

    char* text = reinterpret_cast<char*>(1);
    EXPECT_EQ(casemix_group_alloc(nullptr, "{}", 2, &text, nullptr), CASEMIX_INVALID_ARGUMENT);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(casemix_info(nullptr, &text, nullptr), CASEMIX_INVALID_ARGUMENT);
    EXPECT_EQ(casemix_group(nullptr, "{}", 2, nullptr, 0), 0u);
    EXPECT_STREQ(casemix_fingerprint(nullptr), "");
    casemix_close(nullptr);
    casemix_free(nullptr);
    casemix_status_clear(nullptr);
}

}  // namespace
}  // namespace casemix
