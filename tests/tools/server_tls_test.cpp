// A practice server off this machine is reached over TLS with its certificate and name
// verified, unless the URI names its own sslmode: a server of the test's own with a
// certificate from a CA made here, reached on 127.0.0.1 under the certificate's host name.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/pg_server.h"
#include "tests/support/temp_suite_home.h"
#include "tool_process.h"

namespace daybrook::testing::tools {
namespace {

void OpenSsl(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult r = RunProcess(argv);
    ASSERT_EQ(r.status, 0) << r.err;
}

// A CA's key and certificate in folder as NAME.key and NAME.crt.
void MakeCa(const std::string& folder, const std::string& name) {
    OpenSsl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-days", "2", "-subj", "/CN=" + name, "-keyout", folder + "/" + name + ".key", "-out",
             folder + "/" + name + ".crt"});
}

// server.key and server.crt for the host name practice-server, signed by CA `ca`.
void MakeServerCertificate(const TempFolder& folder, const std::string& ca) {
    const std::string at = folder.path() + "/";
    OpenSsl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj",
             "/CN=practice-server", "-keyout", at + "server.key", "-out", at + "server.csr"});
    std::ofstream(at + "names.ext") << "subjectAltName=DNS:practice-server\n";
    OpenSsl({"x509", "-req", "-in", at + "server.csr", "-CA", at + ca + ".crt", "-CAkey",
             at + ca + ".key", "-CAcreateserial", "-days", "2", "-extfile", at + "names.ext",
             "-out", at + "server.crt"});
}

class ServerTls : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        certificates = new TempFolder;
        MakeCa(certificates->path(), "practice-ca");
        MakeCa(certificates->path(), "other-ca");
        MakeServerCertificate(*certificates, "practice-ca");
        tlsServer = new OwnServer(certificates->path());
    }
    static void TearDownTestSuite() {
        delete tlsServer;
        delete certificates;
    }

    // daybrook-db create on uri, with the server's password file.
    static ProcessResult Create(const std::string& uri, const std::string& passwordFile) {
        return RunProcess(ToolCommand({"create", uri}), "", {"PGPASSFILE=" + passwordFile});
    }

    static TempFolder* certificates;
    static OwnServer* tlsServer;
    TempSuiteHome home;
};
TempFolder* ServerTls::certificates = nullptr;
OwnServer* ServerTls::tlsServer = nullptr;

std::string DatabaseOf(const std::string& socketUri) {
    return socketUri.substr(std::string("postgresql:///").size(),
                            socketUri.find('?') - std::string("postgresql:///").size());
}

TEST_F(ServerTls, AServerOffThisMachineIsVerifiedByItsCertificateAndName) {
    const std::string root = "&sslrootcert=" + certificates->path();
    struct Case {
        const char* what;
        std::string where;
        bool connects;
        const char* message;  // a part of the refusal
    } cases[] = {
        {"its CA and its name",
         "host=practice-server&hostaddr=127.0.0.1" + root + "/practice-ca.crt", true, ""},
        {"another CA", "host=practice-server&hostaddr=127.0.0.1" + root + "/other-ca.crt", false,
         "certificate"},
        {"a name its certificate lacks",
         "host=records-server&hostaddr=127.0.0.1" + root + "/practice-ca.crt", false,
         "records-server"},
        {"a loopback address, unverified", "host=127.0.0.1", true, ""},
    };
    for (const Case& c : cases) {
        const std::string uri = tlsServer->TcpUri(DatabaseOf(tlsServer->NewDatabase()), c.where);
        const ProcessResult r = Create(uri, tlsServer->PasswordFile());
        EXPECT_EQ(r.status == 0, c.connects) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    }
}

TEST_F(ServerTls, AServerWithoutTlsIsRefusedUnlessTheUriSaysSo) {
    // The run's own server has no TLS.
    const auto at = [] {
        return ServerDatabaseTcpUri(DatabaseOf(NewServerDatabase()),
                                    "host=practice-server&hostaddr=127.0.0.1");
    };
    const ProcessResult refused = Create(at(), ServerPasswordFile());
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find("Cannot connect to the practice server at practice-server port"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("turn ssl on at the server, or name the sslmode"), std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.err.find("FATAL"), std::string::npos) << refused.err;

    const ProcessResult own = Create(at() + "&sslmode=disable", ServerPasswordFile());
    EXPECT_EQ(own.status, 0) << own.err;
}

}  // namespace
}  // namespace daybrook::testing::tools
