// The fetch without Qt: URL split, request-line encoding, proxy choice, a fetch through a proxy,
// replies cut short, deadlines, and https through nginx with a test authority (and a tunnel).

#include "common/http/HttpFetch.h"
#include "common/http/HttpTls.h"
#include "tests/support/ConnectProxy.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedHttpServer.h"
#include "tests/support/TlsFront.h"

#include <gtest/gtest.h>

#include <map>

using namespace httpfetch;
using testsupport::ConnectProxy;
using testsupport::httpReply;
using testsupport::ScopedEnv;
using testsupport::ScriptedHttpServer;
using testsupport::TlsFront;

namespace {

struct SplitCase {
    const char* url;
    bool usable;
    const char* host;
    int port;
    const char* object;
    bool tls = false;
};

EnvLookup environment(std::map<std::string, std::string> values) {
    return [values](const char* name) {
        const auto found = values.find(name);
        return found == values.end() ? std::string() : found->second;
    };
}

class NeverStop : public FetchControl {
public:
    bool stopAsked() override { return false; }
    void progress(std::int64_t, std::int64_t) override {}
};

} // namespace

TEST(HttpFetch, UrlsAreSplitIntoHostPortAndObject) {
    const SplitCase cases[] = {
        {"http://host/path?x=1", true, "host", 80, "/path?x=1"},
        {"HTTP://HOST/Path?X=1", true, "HOST", 80, "/Path?X=1"},
        {"hTtP://host/", true, "host", 80, "/"},
        {"http://host:8080/a/b", true, "host", 8080, "/a/b"},
        {"http://[::1]:81/x", true, "[::1]", 81, "/x"},
        {"xxxxxxxhost/p?r=http://", true, "host", 80, "/p?r=http://"}, // first seven go
        {"http://host", false, "", 0, ""},
        {"http:///x", false, "", 0, ""},
        {"https://host/x", true, "host", 443, "/x", true},
        {"HTTPS://h:8443/x", true, "h", 8443, "/x", true},
        {"http://host:0/x", false, "", 0, ""},
        {"http://host:/x", false, "", 0, ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.url);
        const auto parts = splitUrl(c.url);
        ASSERT_EQ(parts.has_value(), c.usable);
        if (!parts) {
            continue;
        }
        EXPECT_EQ(parts->host, c.host);
        EXPECT_EQ(parts->port, c.port);
        EXPECT_EQ(parts->object, c.object);
        EXPECT_EQ(parts->tls, c.tls);
    }
}

TEST(HttpFetch, OnlyBytesARequestLineCannotHoldAreEncoded) {
    const std::pair<std::string, std::string> cases[] = {
        {"/cgi-bin/bloomzap.cgi?name=Bob&date=1/5/07&score=950",
         "/cgi-bin/bloomzap.cgi?name=Bob&date=1/5/07&score=950"},
        {"/a b", "/a%20b"},
        {"/%41#x/../?=&+", "/%41#x/../?=&+"},
        {std::string("/\x01\x1f\x7f\x80\xff", 6), "/%01%1F%7F%80%FF"},
        {"/caf\xC3\xA9", "/caf%C3%A9"},
    };
    for (const auto& [object, target] : cases) {
        EXPECT_EQ(requestTarget(object), target) << object;
    }
}

TEST(HttpFetch, ProxyComesFromTheEnvironmentUnlessTheHostIsExempt) {
    struct Case {
        std::map<std::string, std::string> env;
        const char* host;
        const char* proxy;
    };
    const Case cases[] = {
        {{}, "host", ""},
        {{{"http_proxy", "http://p:3128"}}, "host", "http://p:3128"},
        {{{"HTTP_PROXY", "http://p:3128"}}, "host", ""},
        {{{"all_proxy", "http://a:1"}}, "host", "http://a:1"},
        {{{"http_proxy", "http://p:1"}, {"all_proxy", "http://a:1"}}, "host", "http://p:1"},
        {{{"http_proxy", "http://p:1"}, {"no_proxy", "localhost, .example.org"}},
         "www.EXAMPLE.org",
         ""},
        {{{"http_proxy", "http://p:1"}, {"no_proxy", "example.org"}},
         "badexample.org",
         "http://p:1"},
        {{{"http_proxy", "http://p:1"}, {"NO_PROXY", "*"}}, "host", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(proxyFor(c.host, environment(c.env)), c.proxy) << c.host;
    }
}

TEST(HttpFetch, ThroughAProxyTheRequestLineCarriesTheWholeAddress) {
    ScriptedHttpServer proxy(httpReply("via proxy"));
    NeverStop control;
    FetchInput input;
    input.url = "http://score.example:8080/cgi-bin/bloomzap.cgi?name=A b";
    const FetchOutcome outcome =
        fetch(input, control, environment({{"http_proxy", proxy.url("")}}));
    EXPECT_TRUE(outcome.success);
    EXPECT_EQ(outcome.body, "via proxy");
    ASSERT_EQ(proxy.requestCount(), 1u);
    EXPECT_TRUE(proxy.requests().front().starts_with(
        "GET http://score.example:8080/cgi-bin/bloomzap.cgi?name=A%20b HTTP/1.0\r\n"));

    // An international host name goes out in ASCII, on the request line and in the Host line.
    input.url = "http://b\xC3\xBC"
                "cher.example/counter/bloomzap.shtml";
    EXPECT_TRUE(fetch(input, control, environment({{"http_proxy", proxy.url("")}})).success);
    ASSERT_EQ(proxy.requestCount(), 2u);
    EXPECT_TRUE(proxy.requests().back().starts_with(
        "GET http://xn--bcher-kva.example/counter/bloomzap.shtml HTTP/1.0\r\n"
        "Host: xn--bcher-kva.example\r\n"));
    // A name that is no valid international name sends nothing.
    input.url = "http://b\xC3\xBC\xFF"
                "cher.example/x";
    EXPECT_FALSE(fetch(input, control, environment({{"http_proxy", proxy.url("")}})).success);
    EXPECT_EQ(proxy.requestCount(), 2u);
}

TEST(HttpFetch, ProxyCredentialsGoAlongAndWhatCannotBeSentSafelyIsNotSent) {
    ScriptedHttpServer proxy(httpReply("via proxy"));
    NeverStop control;
    FetchInput input;
    input.url = "http://score.example/x";
    const std::string withUser =
        "http://ann%40home:p%3Aw@127.0.0.1:" + std::to_string(proxy.port()) + "/";
    const FetchOutcome outcome = fetch(input, control, environment({{"http_proxy", withUser}}));
    EXPECT_TRUE(outcome.success);
    ASSERT_EQ(proxy.requestCount(), 1u);
    // "ann@home:p:w" in Base64.
    EXPECT_NE(proxy.requests().front().find("\r\nProxy-Authorization: Basic YW5uQGhvbWU6cDp3\r\n"),
              std::string::npos);

    // A proxy of another kind is not gone round, a header value cannot add a line of its own, and
    // a host must be a name or an address: each fails before anything is sent.
    ScriptedHttpServer server(httpReply("reached"));
    const std::string there = server.url("/x");
    struct Case {
        const char* name;
        FetchInput input;
        std::map<std::string, std::string> env;
    };
    FetchInput injected;
    injected.url = there;
    injected.referer = "http://r/\r\nX-Injected: yes";
    FetchInput agent;
    agent.url = there;
    agent.agent = std::string("Bloomzap\0X", 10);
    FetchInput badHost;
    badHost.url = "http://127.0.0.1\r\nX: y:" + std::to_string(server.port()) + "/x";
    FetchInput plain;
    plain.url = there;
    const Case cases[] = {
        {"socks proxy",
         plain,
         {{"http_proxy", "socks5://127.0.0.1:" + std::to_string(server.port())}}},
        {"line end in a header", injected, {}},
        {"NUL in a header", agent, {}},
        {"line end in the host", badHost, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(fetch(c.input, control, environment(c.env)).success);
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(HttpFetch, RepliesCutShortFail) {
    const struct {
        const char* name;
        std::string reply;
        bool reset;
    } cases[] = {
        {"short of its length, then the close",
         "HTTP/1.0 200 OK\r\nContent-Length: 50\r\n\r\n2.0.0", false},
        {"short of its length, then a reset", "HTTP/1.0 200 OK\r\nContent-Length: 50\r\n\r\n2.0.0",
         true},
        {"a body to the close, ended by a reset", "HTTP/1.0 200 OK\r\n\r\n2.0.0", true},
        {"an 18-digit length, then the close",
         "HTTP/1.0 200 OK\r\nContent-Length: 999999999999999999\r\n\r\n2.0.0", false},
        {"chunks before the last one, then the close",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n2.0.0\r\n", false},
        {"inside a chunk, then the close",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\n2.0.0", false},
    };
    NeverStop control;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server(c.reply);
        if (c.reset) {
            server.endWithReset();
        }
        FetchInput input;
        input.url = server.url("/bloomzap/bloomzapversion.txt");
        const FetchOutcome outcome = fetch(input, control, environment({}));
        EXPECT_FALSE(outcome.success);
        EXPECT_EQ(outcome.body, "");
    }
    // The whole reply, framed either way, still arrives.
    ScriptedHttpServer whole(
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n2.0.0\r\n0\r\n\r\n");
    FetchInput input;
    input.url = whole.url("/v");
    EXPECT_EQ(fetch(input, control, environment({})).body, "2.0.0");
}

TEST(HttpFetch, AFetchThatHearsNothingFailsAtItsDeadline) {
    ScriptedHttpServer silent(httpReply("late"), ScriptedHttpServer::Start::held);
    NeverStop control;
    FetchInput input;
    input.url = silent.url("/counter/bloomzap.shtml");
    input.deadlines.idle = std::chrono::milliseconds(300);
    const FetchOutcome outcome = fetch(input, control, environment({}));
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(silent.requestCount(), 1u);
    // The fetch ended with nothing from the server, which still held the request.
    EXPECT_TRUE(silent.clientClosed() || !silent.clientConnected());

    // A server that takes the connection but never completes the TLS handshake: the connection
    // deadline, which covers the handshake, ends it.
    ScriptedHttpServer noTls(httpReply("late"), ScriptedHttpServer::Start::held);
    FetchInput secure;
    secure.url = "https://127.0.0.1:" + std::to_string(noTls.port()) + "/x";
    secure.deadlines.connect = std::chrono::milliseconds(300);
    EXPECT_FALSE(fetch(secure, control, environment({})).success);
}

TEST(HttpFetch, OverHttpsOnlyAVerifiedServerIsTold) {
    ScriptedHttpServer upstream(httpReply("the page"));
    TlsFront front(upstream.port());
    ASSERT_TRUE(front.running()) << front.log();
    const ScopedEnv trust("SSL_CERT_FILE", front.authorityFile());
    NeverStop control;
    const auto fetched = [&](const std::string& url) {
        FetchInput input;
        input.url = url;
        return fetch(input, control, environment({}));
    };

    const FetchOutcome good = fetched(front.root() + "counter/bloomzap.shtml");
    EXPECT_TRUE(good.success);
    EXPECT_EQ(good.body, "the page");
    EXPECT_TRUE(httptls::loaded());
    ASSERT_EQ(upstream.requestCount(), 1u);
    EXPECT_TRUE(
        upstream.requests().front().starts_with("GET /counter/bloomzap.shtml HTTP/1.0\r\n"));
    // By name as well as by address.
    std::string byName = front.root();
    byName.replace(byName.find("127.0.0.1"), 9, "localhost");
    EXPECT_EQ(fetched(byName + "x").body, "the page");
    ASSERT_EQ(upstream.requestCount(), 2u);

    // Each bad certificate fails the fetch before the request is sent: nginx passes nothing on.
    for (const auto certificate :
         {TlsFront::Certificate::untrusted, TlsFront::Certificate::otherName,
          TlsFront::Certificate::expired}) {
        SCOPED_TRACE(front.root(certificate));
        EXPECT_FALSE(fetched(front.root(certificate) + "x").success);
    }
    {
        // The test authority is not in the system's store.
        const ScopedEnv system("SSL_CERT_FILE", std::nullopt);
        EXPECT_FALSE(fetched(front.root() + "x").success);
    }
    {
        const ScopedEnv none("SSL_CERT_FILE", "/nonexistent/ca.pem");
        EXPECT_FALSE(fetched(front.root() + "x").success);
    }
    EXPECT_EQ(upstream.requestCount(), 2u);
}

TEST(HttpFetch, HttpsGoesThroughTheProxyByConnectAndPlainHttpDoesNot) {
    ScriptedHttpServer upstream(httpReply("the page"));
    TlsFront front(upstream.port());
    ASSERT_TRUE(front.running()) << front.log();
    const ScopedEnv trust("SSL_CERT_FILE", front.authorityFile());
    ConnectProxy proxy;
    NeverStop control;
    FetchInput input;
    input.url = front.root() + "counter/bloomzap.shtml";
    const std::string authority = front.root().substr(8, front.root().size() - 9);
    const std::string withUser = "http://ann:pw@" + proxy.url().substr(7);
    const FetchOutcome outcome =
        fetch(input, control,
              environment({{"https_proxy", withUser}, {"http_proxy", "http://unused:1"}}));
    EXPECT_TRUE(outcome.success);
    EXPECT_EQ(outcome.body, "the page");
    ASSERT_EQ(proxy.heads().size(), 1u);
    // "ann:pw" in Base64; the proxy learns where to, and nothing of the request.
    EXPECT_EQ(proxy.heads().front(), "CONNECT " + authority + " HTTP/1.0\r\nHost: " + authority +
                                         "\r\nProxy-Authorization: Basic YW5uOnB3\r\n\r\n");
    ASSERT_EQ(upstream.requestCount(), 1u);
    EXPECT_TRUE(
        upstream.requests().front().starts_with("GET /counter/bloomzap.shtml HTTP/1.0\r\n"));

    // no_proxy holds for https too.
    EXPECT_TRUE(fetch(input, control,
                      environment({{"https_proxy", proxy.url()}, {"no_proxy", "127.0.0.1"}}))
                    .success);
    EXPECT_EQ(proxy.heads().size(), 1u);
}
