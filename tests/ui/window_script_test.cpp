// The window-script system: building from description tables, the layout
// library, and the way window messages reach the main coroutine.
#include <climits>

#include "script/lang/lua.h"
#include "script/lua_handles.h"
#include "script/script_code.h"
#include "tests/ui/ui_fixture.h"
#include "ui/layout_coords.h"
#include "ui/window_script.h"
#include "ui/window_style.h"

namespace {

// Each test gets a fresh TWindowScript on top of the UiTestBase fixture. L_ is that script's Lua
// state, so it is valid only while script_ lives, and screen_ is the bottom layer taken from the
// fixture.
class WindowScriptTest : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    screen_ = Screen();
    script_ = std::make_unique<TWindowScript>();
    L_ = script_->GetState();
  }
  void TearDown() override {
    // The script is released before the base teardown, so its Lua state and everything it holds go
    // before the fixture's windows and manager.
    script_.reset();
    UiTestBase::TearDown();
  }
  void Run(const std::string& text) { script_->DoString(text.c_str()); }
  // Starts the main coroutine with `body` as its function body.
  void StartMain(const std::string& body) {
    script_->DoString(("return function() " + body + " end").c_str(), -1, 1);
    // Pops the one value left by the call above, so the stack depth is what it was before
    // StartMain.
    lua_pop(L_, 1);
  }
  std::string Global(const char* name) {
    lua_pushstring(L_, name);
    lua_gettable(L_, LUA_GLOBALSINDEX);
    // Nil and booleans are spelled out because lua_tostring gives no text for them. Numbers come
    // back as Lua formats them, so 270 reads as "270".
    std::string out = lua_isnil(L_, -1) ? "nil" : lua_isboolean(L_, -1) ? (lua_toboolean(L_, -1) ? "true" : "false")
                                                                        : lua_tostring(L_, -1);
    // Pops the looked-up value, leaving the stack as the caller had it.
    lua_pop(L_, 1);
    return out;
  }
  void Deliver(int kind, const std::string& name) {
    // The message carries no command. The script either hands it to a waiting coroutine or queues
    // it.
    script_->DeliverToScript(std::make_unique<TMessage>(kind, name), nullptr);
  }

  TModalWindow* screen_ = nullptr;
  std::unique_ptr<TWindowScript> script_;
  lua_State* L_ = nullptr;
};

TEST_F(WindowScriptTest, DescriptionTablesBuildWindowsWithEncodedCoordinates) {
  Run("MakeDialog{ Window{ name='panel', w=400, h=300,"
      "  Window{ name='button', x=kCenter, y=kMax-50, w=100, h=30 } },"
      "  Window{ name='narrow', w=300, h=100, Window{ name='fill', x=10, w=kMax-20, h=5 } } }");
  TWindow* button = screen_->FindChild("button");
  ASSERT_NE(button, nullptr) << AllLog();
  // The button sits in the 400 x 300 panel. kCenter gives left (400 - 100) / 2 = 150, and kMax-50
  // gives top 300 - 50 = 250, so the rect is 150,250 to 250,280.
  EXPECT_EQ(button->GetRect(), (TWindowRect{150, 250, 250, 280}));
  // In the 300-wide parent, w=kMax-20 ends the window at 300 - 20 = 280. Starting at x=10, it is
  // 270 wide.
  EXPECT_EQ(screen_->FindChild("fill")->Width(), 270);
  // The size of the last window made is published.
  EXPECT_EQ(Global("gDialogWidth"), "270");
  // Only the layer remains on the build stack once MakeDialog has finished.
  EXPECT_EQ(script_->BuildStack().size(), 1u);
}

TEST_F(WindowScriptTest, FitAndStylesApplyWhileBuilding) {
  Run("MakeDialog{ Window{ name='box', fit=true, x=kCenter, y=kCenter, Window{ w=80, h=40 } },"
      "  SetStyle{ h=7 }, Window{ name='styled', w=5 }, Group{ AppendStyle{ w=9 }, Window{ name='inner' } },"
      "  Window{ name='after' } }");
  // Fitted to its child after the children exist, then centred.
  EXPECT_EQ(screen_->FindChild("box")->GetRect(), (TWindowRect{360, 280, 440, 320}));
  // SetStyle makes h=7 the default for later windows in the dialog, so 'styled' gets it without
  // naming a height.
  EXPECT_EQ(screen_->FindChild("styled")->Height(), 7);
  TWindow* inner = screen_->FindChild("inner");
  // AppendStyle inside the Group adds w=9 on top of the current style rather than replacing it.
  EXPECT_EQ(inner->Width(), 9);
  EXPECT_EQ(inner->Height(), 7);  // through the appended style's parent
  EXPECT_EQ(screen_->FindChild("after")->Width(), 0);  // the group's style ended with it
}

TEST_F(WindowScriptTest, UnregisteredTypeCreatesNothing) {
  // A function entry in the description runs during the build. Here it asks for a type that was
  // never registered.
  Run("MakeDialog{ function() DoWindow{ typename='Nope', name='x' } end }");
  EXPECT_TRUE(screen_->Children().empty());
  EXPECT_TRUE(Logged("no window type 'Nope'")) << AllLog();
}

// A window that its parent never accepts.
class RefusedWindow : public TWindow {
 public:
  // Returning false refuses the window, so an AddChild that checks gives it no place in the tree.
  bool OnAdded() override { return false; }
  // Factory handed to RegisterCreator, so building type 'Refused' makes one of these.
  static std::unique_ptr<TWindow> Create() { return std::make_unique<RefusedWindow>(); }
};

// A window that is not made takes nothing from its parent: its children are
// not built there, its geometry is not applied there, and the parent stays
// on the build stack for the windows after it.
TEST_F(WindowScriptTest, FailedCreationLeavesTheParentAlone) {
  script_->RegisterCreator("Refused", &RefusedWindow::Create);
  // One type that was never registered and one whose window refuses to be added. Both must leave
  // 'outer' the same way.
  const char* failing[] = {"typename='Nope'", "typename='Refused'"};
  for (const char* type : failing) {
    SCOPED_TRACE(type);
    // Clears the screen between rounds so each round's lookups see only its own windows.
    screen_->DeleteChildren();
    // GenericCreate yields false when no window was made, and PopWindow runs only when one was.
    // DoWindow gives the failed window fit=true and a child at 100,100, either of which would
    // change 'outer' if it reached it.
    Run(std::string("MakeDialog{ Window{ name='outer', w=50, h=40,"
                    "  function() gMade = GenericCreate{ ") +
        type + " }  if gMade then PopWindow() end end,"
               "  function() DoWindow{ " +
        type + ", name='bad', fit=true, Window{ name='child', x=100, y=100, w=5, h=5 } } end,"
               "  Window{ name='sibling', w=7, h=7 } } }");
    TWindow* outer = screen_->FindChild("outer");
    ASSERT_NE(outer, nullptr) << AllLog();
    EXPECT_EQ(Global("gMade"), "false");
    EXPECT_EQ(screen_->FindChild("child", -1), nullptr);
    // Still the 50 x 40 from its own table: neither the child nor fit touched it.
    EXPECT_EQ(outer->GetRect(), (TWindowRect{0, 0, 50, 40}));
    TWindow* sibling = screen_->FindChild("sibling", -1);
    ASSERT_NE(sibling, nullptr);
    EXPECT_EQ(sibling->GetParent(), outer);
    // 'sibling' still landed in 'outer', and the stack is back to just the layer.
    EXPECT_EQ(script_->BuildStack().size(), 1u);
  }
  // Without a layer to build into nothing is made either.
  script_->SetTopLayer(nullptr);
  // With no top layer set, GenericCreate reports false.
  Run("gMade = GenericCreate{ typename='Window' }");
  EXPECT_EQ(Global("gMade"), "false");
}

// NaN is 0 and numbers beyond the int range are clamped, so a huge
// position stays on its own side.
TEST_F(WindowScriptTest, ScriptNumbersOutOfRangeAreClamped) {
  Run("MakeDialog{ Window{ name='nan', x=0/0, y=0/0, w=0/0, h=20 }, Window{ name='far', x=1e300, w=10, h=10 } }"
      "gKind = CreateNamedMessage(0/0, 'm').type");
  EXPECT_EQ(screen_->FindChild("nan")->GetRect(), (TWindowRect{0, 0, 0, 20})) << AllLog();
  // 1e300 clamps to INT_MAX, which is read against the 800-wide screen: the left edge is 800 +
  // INT_MAX - kLayoutMax.
  EXPECT_EQ(screen_->FindChild("far")->GetRect().left, INT_MAX - kLayoutMax + 800);
  EXPECT_EQ(Global("gKind"), "0");
  Run("SetPosition('far', 0/0, -1/0)");
  EXPECT_EQ(screen_->FindChild("far")->GetRect().left, 0);
  // NaN gives 0. Minus infinity clamps to INT_MIN, read against the 600-high screen as 600 +
  // INT_MIN.
  EXPECT_EQ(screen_->FindChild("far")->GetRect().top, 600 + INT_MIN);
}

// The engine's globals ("gDialogWidth", "gMessageToQueue", "gYieldResult" ...)
// are read and written around a content metatable that rejects unknown
// names.
TEST_F(WindowScriptTest, EngineGlobalsIgnoreAStrictGlobalsMetatable) {
  // rawset goes around the strict metatable set next, so Note can still record into a new global.
  Run("function Note(m) rawset(_G, 'gNoted', m and m.name or 'none') end");
  // From here on, any ordinary read or write of a global that is not already present raises an
  // error.
  Run("setmetatable(_G, { __index = function(t, k) error('undeclared global ' .. tostring(k), 2) end,"
      "  __newindex = function(t, k, v) error('undeclared global ' .. tostring(k), 2) end })");
  // The engine still writes gDialogHeight past the metatable.
  Run("GenericCreate{ typename='Window', name='w', w=10, h=20 }  PopWindow()");
  EXPECT_EQ(Global("gDialogHeight"), "20");
  Deliver(kGeneric, "queued");  // no coroutine yet: the message is queued
  // gMessageQueue holds the queued message. The count is stored with rawset because gCount is
  // undeclared.
  Run("rawset(_G, 'gCount', table.getn(gMessageQueue))");
  EXPECT_EQ(Global("gCount"), "1");
  StartMain("while true do Note(HandleGetMessage()) end");
  Deliver(kGeneric, "delivered");
  EXPECT_EQ(Global("gNoted"), "delivered");
  // None of the engine's own global accesses tripped the metatable.
  EXPECT_FALSE(Logged("undeclared global")) << AllLog();
}

TEST_F(WindowScriptTest, StyleLookupFollowsTheDefaultStyleChainOnly) {
  // The description's own parent link is not followed, but the default style's is. So 'b' is not
  // found while 'd' is.
  Run("gCurrentDefaultStyle = { c = 3, parent = { d = 4 } }  desc = { a = 1, parent = { b = 2 } }");
  lua_pushstring(L_, "desc");
  lua_gettable(L_, LUA_GLOBALSINDEX);
  // Wraps the table just pushed from the global 'desc'.
  TLuaTable desc(L_);
  TWindowStyle style(&desc);
  EXPECT_EQ(style.GetNumber("a", 0), 1);
  EXPECT_EQ(style.GetNumber("b", -1), -1);
  EXPECT_EQ(style.GetNumber("c", 0), 3);
  EXPECT_EQ(style.GetNumber("d", 0), 4);
  EXPECT_FALSE(style.Has("e"));
  // GetTag finds nothing for 'font', but finds 'd' through the default style's parent.
  // DistributeX(3) with gDialogWidth 400 spaces three points by 400 / 4 = 100.
  Run("gTag = GetTag({}, 'font')  gTagD = GetTag({}, 'd')  t = DistributeX(0)  gDialogWidth = 400  "
      "local d3 = DistributeX(3)  gDist = d3[1] .. ',' .. d3[2] .. ',' .. d3[3]");
  EXPECT_EQ(Global("gTag"), "nil");
  EXPECT_EQ(Global("gTagD"), "4");
  EXPECT_EQ(Global("gDist"), "100,200,300");
}

TEST_F(WindowScriptTest, MessagesQueuedWhileBusyComeBackNewestFirst) {
  Deliver(kGeneric, "first");
  Deliver(kGeneric, "second");
  StartMain("local a = WaitForMessage()  local b = WaitForMessage()  gOrder = a.name .. ',' .. b.name");
  EXPECT_EQ(Global("gOrder"), "second,first") << AllLog();
}

TEST_F(WindowScriptTest, WaitingCoroutineReceivesMessagesAndScriptValues) {
  StartMain(
      "local m = WaitForMessage()  gType = m.type  gName = m.name  gOther = m.other "
      "local mine = CreateNamedMessage(kUserMessageBase + 1, 'ping')  PostMessage(mine) "
      "local back = WaitForMessage()  gSame = (back == mine)  gKind = back.type");
  // StartMain returns with the coroutine suspended inside its first WaitForMessage.
  EXPECT_EQ(script_->WaitState(), TWindowScript::kWaitingForMessage);
  Deliver(kButtonPress, "ok");
  // kButtonPress arrives as type 3. A field the message does not carry reads as nil.
  EXPECT_EQ(Global("gType"), "3");
  EXPECT_EQ(Global("gName"), "ok");
  EXPECT_EQ(Global("gOther"), "nil");
  Send(kEventIdle);  // delivers the posted message
  // What comes back is the very table that was posted.
  EXPECT_EQ(Global("gSame"), "true") << AllLog();
  // kUserMessageBase + 1 reads as 1001.
  EXPECT_EQ(Global("gKind"), "1001");
}

TEST_F(WindowScriptTest, WaitForCloseMessageNoticesACloseSeenByAnEarlierWait) {
  StartMain(
      "local a = PushModal('a')  local b = PushModal('b')  gA = a "
      "WaitForCloseMessage(a)  gStage = 1  WaitForCloseMessage(b)  gStage = 2");
  // Closing layer 'a' takes 'b', pushed above it, with it.
  manager_->CloseModal(Global("gA"));
  Send(kEventIdle);  // deletes b, then a: b's close arrives during the wait for a
  EXPECT_EQ(Global("gStage"), "1") << AllLog();
  // The close of 'b' was already seen, yet the second wait ends only when a later message wakes
  // the coroutine. So the stage stays 1 until this message arrives.
  manager_->PostMessage(std::make_unique<TMessage>(kGeneric, "any"));
  Send(kEventIdle);
  EXPECT_EQ(Global("gStage"), "2");
}

TEST_F(WindowScriptTest, DoModalReturnsTheValueGivenToCloseWindow) {
  AddFile("scripts/dialog.lua", "MakeDialog{ Window{ name='body', w=100, h=50 } }");
  // DoModal builds the file's dialog on a new layer and waits until that layer closes.
  StartMain("gResult = DoModal('scripts/dialog.lua')");
  TModalWindow* layer = manager_->TopModal();
  ASSERT_NE(layer, screen_) << AllLog();
  EXPECT_NE(layer->FindChild("body"), nullptr);
  // A call made while the coroutine waits runs inside it as a command.
  Run("CloseWindow(5)");
  Send(kEventIdle);
  Send(kEventIdle);
  EXPECT_EQ(Global("gResult"), "5") << AllLog();
  // The dialog's layer is gone and the screen is on top again.
  EXPECT_EQ(manager_->TopModal(), screen_);
}

// A window keeps a command from its description table, which the main
// coroutine built; the command comes back with a message while that same
// coroutine waits.
TEST_F(WindowScriptTest, CommandKeptFromALayoutRunsInsideTheWaitingCoroutine) {
  struct KeepCommand : TWindowCreationHook {
    void OnWindowCreated(TWindow*, const TWindowStyle& style) override {
      // Only a window whose style has a 'command' function replaces the kept one.
      if (auto f = style.GetFunction("command")) command = std::move(f);
    }
    std::unique_ptr<TLuaFunction> command;
  } hook;
  // The hook is set only while this layout is built.
  script_->SetCreationHook(&hook);
  AddFile("scripts/cmd.lua",
          "MakeDialog{ Window{ name='b', w=10, h=10, command=function() gRan = (gRan or 0) + 1 return 'r' end } }");
  StartMain("DoModal('scripts/cmd.lua')  gDone = true");
  script_->SetCreationHook(nullptr);
  ASSERT_NE(hook.command, nullptr) << AllLog();
  ASSERT_EQ(script_->WaitState(), TWindowScript::kWaitingForMessage);
  // The kept command is handed over with a press of 'b' while the coroutine waits inside DoModal.
  script_->DeliverToScript(std::make_unique<TMessage>(kButtonPress, "b"), std::move(hook.command));
  EXPECT_EQ(Global("gRan"), "1") << AllLog();
  // gLastMessage holds the message that came with the command.
  Run("gLastName = gLastMessage.name");
  EXPECT_EQ(Global("gLastName"), "b");
  // Running the command did not end DoModal's wait.
  EXPECT_EQ(script_->WaitState(), TWindowScript::kWaitingForMessage);
  // The wait goes on undisturbed and ends with the layer.
  manager_->CloseModal(manager_->TopModal()->Identifier());
  Send(kEventIdle);
  EXPECT_EQ(Global("gDone"), "true") << AllLog();
}

TEST_F(WindowScriptTest, DeferredCallKeepsItsArguments) {
  Run("function Record(a, b) gRecorded = a .. b end");
  StartMain("while true do WaitForMessage() end");
  // The function is pushed below its two arguments. RunFunction is told there are 2 and returns 0
  // here.
  lua_pushstring(L_, "Record");
  lua_gettable(L_, LUA_GLOBALSINDEX);
  lua_pushstring(L_, "x");
  lua_pushnumber(L_, 5);
  EXPECT_EQ(script_->RunFunction(2, 0), 0);
  // The call still saw both arguments while the main coroutine was suspended: 'x' .. 5 gives "x5".
  EXPECT_EQ(Global("gRecorded"), "x5");
}

TEST_F(WindowScriptTest, LayoutErrorIsLoggedAndTheLayerStays) {
  AddFile("scripts/bad.lua", "MakeDialog{ Window{ name='ok', w=10, h=10 } }\nlocal x = nil + 1\n");
  StartMain("gResult = DoModal('scripts/bad.lua')");
  EXPECT_TRUE(Logged("bad.lua:2:")) << AllLog();
  ASSERT_EQ(manager_->ModalStack().size(), 2u);
  EXPECT_EQ(manager_->TopModal()->GetName(), "scripts/bad.lua");
  // The caller's wait goes on: a later close still ends it.
  EXPECT_EQ(script_->WaitState(), TWindowScript::kWaitingForMessage);
  // An idle pass and a key press do not end the wait.
  Send(kEventIdle);
  Send(kEventKeyDown, 0, 0, 'Q');
  // Closing the layer from the script still hands 7 back to DoModal.
  Run("CloseWindow(7)");
  Send(kEventIdle);
  Send(kEventIdle);
  EXPECT_EQ(Global("gResult"), "7") << AllLog();
}

TEST_F(WindowScriptTest, HotKeyLabelHelpers) {
  // '&' marks the hot key. StripKeyFromLabel removes it and returns '@' plus the next character,
  // but a multibyte character gives no key. TagHotKey underlines the letter the key names and
  // leaves the label unchanged when the key is empty or matches nothing.
  struct Case {
    const char* call;
    const char* want;
  } cases[] = {
      {"local l, k = StripKeyFromLabel('&Save') gOut = l .. '|' .. k", "Save|@S"},
      {"local l, k = StripKeyFromLabel('Save') gOut = l .. '|' .. k", "Save|"},
      {"local l, k = StripKeyFromLabel('a&\\195\\169') gOut = l .. '|' .. k", "a\xC3\xA9|"},
      {"gOut = TagHotKey('@S', 'Save')", "<u>S</u>ave"},
      {"gOut = TagHotKey('', 'Save')", "Save"},
      {"gOut = TagHotKey('@z', 'Save')", "Save"},
      {"gOut = GetString('#literal text')", "literal text"},
      {"gOut = GetLabel('missing')", "missing_is_not_found"},
      {"MakeDialog{ Window{ name='plain' } } gOut = GetLabel('plain')", "plain_is_not_a_TText_window_or_TButton"},
      {"gOut = tostring(EnableWindow('missing', false))", "false"},
  };
  // The cases run one after another in the same state, each setting gOut afresh.
  for (const Case& c : cases) {
    Run(c.call);
    EXPECT_EQ(Global("gOut"), c.want) << c.call;
  }
}

TEST_F(WindowScriptTest, LayerFunctionsFromScripts) {
  // PushModal returns the layer's id. Two pushes over the screen give a depth of 3.
  Run("gId = PushModal('one')  PushModal('two')  gDepth = GetWindowDepth()  "
      "MakeDialog{ Window{ name='w', w=10, h=10 } }  SetPosition('w', kCenter, kMax - 10)  "
      "RegisterHotkey('ctrl-x', 'w')  EnableWindow('w', false)");
  EXPECT_EQ(Global("gDepth"), "3");
  TModalWindow* two = manager_->TopModal();
  TWindow* w = two->FindChild("w");
  // kCenter and kMax - 10 place the 10 x 10 window in 800 x 600 at (800 - 10) / 2 = 395 and 600 -
  // 10 = 590.
  EXPECT_EQ(w->GetRect().left, 395);
  EXPECT_EQ(w->GetRect().top, 590);
  // EnableWindow(false) hides the window.
  EXPECT_FALSE(w->IsVisible());
  // The hot key is stored as 'ctrl-X'.
  EXPECT_EQ(two->HotKeys().count("ctrl-X"), 1u);
  Run("DestroyWindow('w')");
  EXPECT_EQ(two->FindChild("w"), nullptr);
  // Popping 'one' by its id removes 'two' above it as well.
  Run("DoPopModal(gId)");
  EXPECT_EQ(manager_->TopModal(), screen_);
  // The build stack follows the layers, so only the screen is left on it.
  EXPECT_EQ(script_->BuildStack(), (std::vector<TWindow*>{screen_}));
}


TEST_F(WindowScriptTest, CommandsRunInsideTheWaitOrWaitInTheirQueue) {
  // Loads a chunk that returns a function, calls the chunk to get that function, and wraps the
  // function from the top of the stack.
  auto command = [this](const char* body) {
    LoadChunk(L_, "return function() " + std::string(body) + " end", "command");
    lua_call(L_, 0, 1);
    return std::make_unique<TLuaFunction>(L_);
  };
  // Not suspended yet: the command is queued and run by the next wait that
  // brings no command of its own.
  script_->DeliverToScript(nullptr, command("gQueued = 'ran' return 'queued result'"));
  // gYieldResult holds the value returned by the command that ran during each wait.
  StartMain("local m = WaitForMessage(nil, true)  gFirst = gYieldResult  gFirstName = m and m.name "
            "m = WaitForMessage()  gSecond = gYieldResult  gSecondName = m.name");
  // Starting the coroutine does not yet run the queued command.
  EXPECT_EQ(Global("gQueued"), "nil");
  Deliver(kGeneric, "plain");
  // The plain message wakes the first wait, which runs the queued command and returns the message.
  EXPECT_EQ(Global("gQueued"), "ran");
  EXPECT_EQ(Global("gFirst"), "queued result");
  EXPECT_EQ(Global("gFirstName"), "plain");
  // Waiting: the command comes with the message and runs in the coroutine.
  script_->DeliverToScript(std::make_unique<TMessage>(kCommandOnly, "button"), command("return 7"));
  // The command ran in the coroutine, and its 7 became gYieldResult.
  EXPECT_EQ(Global("gSecond"), "7");
  EXPECT_EQ(Global("gSecondName"), "button");
}

TEST_F(WindowScriptTest, PauseEndsOnAKeyAndKeepsOtherMessages) {
  // Pause(1000, true) can be cut short by a key, while Pause(100) lasts its full time.
  StartMain("Pause(1000, true)  gPaused = GetTimer()  local m = WaitForMessage()  gKept = m.name "
            "Pause(100)  gDone = true");
  Deliver(kGeneric, "kept");
  platform::AdvanceVirtualTime(10);
  // Only 10 of the 1000 ms have passed. The key ends the pause, and 'kept', delivered during it,
  // goes to the next WaitForMessage.
  Deliver(kPressAnyKey, "raw:X");
  EXPECT_EQ(Global("gKept"), "kept") << AllLog();
  // The second pause has not finished yet.
  EXPECT_EQ(Global("gDone"), "nil");
  // The plain pause ends when its time is up.
  platform::AdvanceVirtualTime(100);
  Send(kEventIdle);
  EXPECT_EQ(Global("gDone"), "true") << AllLog();
}

TEST_F(WindowScriptTest, CloseRequestResumesTheWaitOnce) {
  StartMain("local m = WaitForMessage()  gWoke = (m == nil)");
  // A quit request wakes the wait with no message.
  Send(kEventQuitRequest);
  EXPECT_EQ(Global("gWoke"), "true");
  Send(kEventQuitRequest);  // the coroutine has ended: nothing to resume
  EXPECT_FALSE(Logged("cannot resume")) << AllLog();
}

TEST_F(WindowScriptTest, SplashWithNothingToShowReturnsAtOnce) {
  // With nothing to show, DisplaySplash returns without leaving a layer on the stack.
  Run("DisplaySplash(nil, nil, 100)  gDepth = GetWindowDepth()");
  EXPECT_EQ(Global("gDepth"), "1") << AllLog();
  EXPECT_EQ(manager_->PendingDeleteCount(), 1u);  // its layer came and went
}


TEST_F(WindowScriptTest, StyleGettersReadTheirTypes) {
  Run("desc = { flag = true, zero = 0, text = 'hi', colour = Color(255, 0, 51), action = function() end }");
  lua_pushstring(L_, "desc");
  lua_gettable(L_, LUA_GLOBALSINDEX);
  TLuaTable desc(L_);
  TWindowStyle style(&desc);
  EXPECT_TRUE(style.GetBool("flag", false));
  // For GetBool, zero counts as false, unlike Lua truthiness, and an absent key gives the default.
  EXPECT_FALSE(style.GetBool("zero", true));
  EXPECT_TRUE(style.GetBool("absent", true));
  EXPECT_EQ(style.GetString("text", ""), "hi");
  EXPECT_EQ(style.GetNumber("text", 5), 5);  // not a number: the default
  std::array<float, 4> c = style.GetQuad("colour", {9, 9, 9, 9});
  // The colour comes back scaled to 0..1 with alpha 1: 255 / 255 = 1 and 51 / 255 = 0.2.
  EXPECT_FLOAT_EQ(c[0], 1.0f);
  EXPECT_FLOAT_EQ(c[2], 0.2f);
  EXPECT_FLOAT_EQ(c[3], 1.0f);
  EXPECT_NE(style.GetFunction("action"), nullptr);
  // GetFunction gives null for a key that holds no function.
  EXPECT_EQ(style.GetFunction("text"), nullptr);
  EXPECT_EQ(style.GetTable("colour")->GetNumber(2.0), 0);
  // None of the getters left anything on the Lua stack.
  EXPECT_EQ(lua_gettop(L_), 0);
}

}  // namespace
