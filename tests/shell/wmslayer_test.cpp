// The WMS layer reference: its three texts stored and read back unchanged
// (empty and long ones too), shown in the property editor, and never a
// connection to the service it names, whether the project holding it is
// saved, read back or drawn.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/elements/catalogue.h"
#include "core/elements/owned.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "geometry/rectentity.h"
#include "shell/graphicform.h"
#include "shell/propertyeditor.h"
#include "shell/registration.h"
#include "shell/wmslayer.h"
#include "shell_fixture.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

// Drives a Tgis_WMSLayer through its property texts, a file, the property editor and a map window,
// and compares what comes out with what went in. Save() and Load() share the single path in file,
// so Load() reads what the latest Save() wrote. SetUp() registers the classes before a test
// creates an element by name or reads one back, and the process id in the path keeps test
// processes running side by side apart. The last test points the layer's URL at a listener of its
// own and counts the connections waiting there.
class WmsLayerTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    RegisterShellClasses();
    RegisterWmsLayerModule();
    file = fs::temp_directory_path() / ("sulka_wms_" + std::to_string(::getpid()) + ".fnr");
  }
  void TearDown() override {
    // A missing file makes fs::remove() return false without throwing, so a test that never saves
    // ends normally too.
    fs::remove(file);
    ShellTest::TearDown();
  }
  void Save(TElement* e) {
    Owned<TSave> save = MakeOwned<TSave>();
    save->FileName = file.string();
    save->SetInput(e);
    save->DoIt();
  }
  Owned<TElement> Load() {
    Owned<TLoad> load = MakeOwned<TLoad>();
    load->FileName = file.string();
    load->DoIt();
    Owned<TElement> back(load->GetOutput());
    // back already holds the element; clearing the output leaves no second reference in the
    // loader, which is destroyed on return.
    load->SetOutput(nullptr);
    return back;
  }
  fs::path file;
};

TEST_F(WmsLayerTest, TextsComeBackAsStored) {
  // More than 65535 characters, so a 16-bit length anywhere between the property and the file
  // would show up as a shortened text.
  const std::string longText(70000, 'x');
  struct Case {
    const char* name;
    std::string layers, url, comment;
  } cases[] = {
      {"empty", "", "", ""},
      {"plain", "ortofoto,katastr", "https://geoportal.example/wms?SERVICE=WMS&", "Ortofoto ČR"},
      {"untrimmed", "  a ; b  ", " http://x ", "\tpoznámka\t"},
      {"long", longText, "http://" + longText, longText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owned<Tgis_WMSLayer> layer = MakeOwned<Tgis_WMSLayer>();
    layer->SetName("WMS");
    // Set by property name but compared through the fields below, so a name tied to the wrong
    // field fails as well.
    layer->SetPropertyText("Layers", c.layers);
    layer->SetPropertyText("URL", c.url);
    layer->SetPropertyText("Comment", c.comment);
    EXPECT_EQ(layer->URL, c.url);  // written unchanged
    Save(layer.get());
    Owned<TElement> back = Load();
    ASSERT_NE(back, nullptr);
    auto* w = back->As<Tgis_WMSLayer>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetName(), "WMS");
    EXPECT_EQ(w->Layers, c.layers);
    EXPECT_EQ(w->URL, c.url);
    EXPECT_EQ(w->Comment, c.comment);
  }
}

TEST_F(WmsLayerTest, ScriptsCreateItByNameAndItHoldsChildren) {
  Owned<TElement> e = CreateElementByName("Tgis_WMSLayer");
  ASSERT_NE(e, nullptr);
  auto* w = e->As<Tgis_WMSLayer>();
  ASSERT_NE(w, nullptr);
  auto* child = new TOwnerEntity();
  child->SetName("dite");
  // The test does not free the child after this; it is left to the layer that now holds it.
  w->SetNextElement(child);
  Save(w);
  Owned<TElement> back = Load();
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back->AsEntity()->FindElementByName("dite"), nullptr);
}

TEST_F(WmsLayerTest, ThePropertyEditorShowsTheThreeTexts) {
  auto* layer = new Tgis_WMSLayer();
  layer->SetName("Ortofoto");
  layer->Layers = "ortofoto";
  layer->URL = "http://localhost/wms";
  layer->Comment = "jen odkaz";
  main->SetNextElement(layer);
  auto* editor = new TObjectPropertyEditor();
  main->AddTool(editor);
  editor->SetInput(layer);
  editor->DoIt();
  std::vector<std::string> rows = editor->GetForm()->FindControl("sgAscProperties")->Items();
  // The whole list is compared, so an extra row, such as one for the element's name, or another
  // order of the three would fail.
  EXPECT_EQ(rows, (std::vector<std::string>{"Layers\tortofoto", "URL\thttp://localhost/wms", "Comment\tjen odkaz"}));
}

// A listener on the loopback that counts the connections it was offered.
class LoopbackListener {
 public:
  LoopbackListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname() below reads which one it was.
    a.sin_port = 0;
    // On a failure port_ stays 0, which the test checks before using the listener, and the
    // destructor still closes a socket that was opened.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0) return;
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~LoopbackListener() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Port() const { return port_; }
  // A connect to a listening socket is queued by the kernel when it is
  // made, so what is pending now is everything that was ever attempted.
  int Pending() {
    int n = 0;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      // A zero timeout makes this a look without waiting. Accepting removes a connection from the
      // queue, so a second call counts just those made since the first.
      if (::poll(&p, 1, 0) <= 0) return n;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return n;
      ::close(c);
      ++n;
    }
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(WmsLayerTest, NothingConnectsToTheService) {
  LoopbackListener listener;
  ASSERT_GT(listener.Port(), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(listener.Port()) + "/wms?SERVICE=WMS";
  {
    // The listener answers a connection: the test itself proves it counts.
    LoopbackListener probe;
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(probe.Port()));
    ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::close(s);
    // The client has closed its end by now, but the completed connection stays queued and still
    // counts as one.
    EXPECT_EQ(probe.Pending(), 1);
  }
  auto* data = new TRectEntity();
  data->SetName("DATA");
  data->SetBounds({0, 0, 100, 100});
  auto* wms = new Tgis_WMSLayer();
  wms->SetName("Ortofoto");
  wms->Layers = "ortofoto";
  wms->URL = url;
  data->SetNextElement(wms);
  Save(data);
  data->Free();
  Owned<TElement> back = Load();
  ASSERT_NE(back, nullptr);
  auto* again = back->AsEntity()->FindElementByName("Ortofoto");
  ASSERT_NE(again, nullptr);
  // Without the listener's address in the reloaded layer, the zero counted at the end would prove
  // nothing.
  EXPECT_EQ(again->As<Tgis_WMSLayer>()->URL, url);
  // Drawn in a map window, as a project's data are.
  auto* window = new TGraphicForm();
  world->SetNextElement(window);
  world->SetNextElement(back.release());
  window->SetInput(world->GetElement(world->GetLastIndex()));
  window->DoIt();
  for (int i = 0; i < 6; ++i) Deliver();
  // Counted once, after the save, the load, the drawing and the rounds of Deliver(), so an attempt
  // in any of them shows here.
  EXPECT_EQ(listener.Pending(), 0);
}

}  // namespace
}  // namespace sulka::testing
