---@meta citadel
-- The script API for the Lua language server (LuaLS), generated from the binding tables by `make docs`:
-- do not edit. Point the editor's workspace.library at this folder (see the README); docs/api.md says
-- the same in prose.

---@alias EventType integer
---@alias TcpClientType integer

---The engine's own classes.
---@class engine
---@field Ref engine.Ref
---@field Director engine.Director
---@field Scheduler engine.Scheduler
---@field UserDefault engine.UserDefault
---@field FileUtils engine.FileUtils
---@field SimpleAudioEngine engine.SimpleAudioEngine
---@field GLProgram engine.GLProgram
---@field Node engine.Node
---@field Scene engine.Scene
---@field Action engine.Action
---@field CallFunc engine.CallFunc
---@field Widget engine.Widget
---@field Layout engine.Layout
---@field ImageView engine.ImageView
---@field ScrollView engine.ScrollView
---@field RichText engine.RichText
---@field Button engine.Button
---@field Text engine.Text
---@field LoadingBar engine.LoadingBar
---@field CheckBox engine.CheckBox
---@field Slider engine.Slider
---@field TextField engine.TextField
---@field ListView engine.ListView
---@field PageView engine.PageView
---@field TextBMFont engine.TextBMFont
---@field TextAtlas engine.TextAtlas
engine = {}

---The base of every native object: script-side retain and release.
---@class engine.Ref
engine.Ref = {}

function engine.Ref:retain() end

---undoes one retain() of the scripts; without one, refused with a log line
function engine.Ref:release() end

---@return integer
function engine.Ref:getReferenceCount() end

---The running scene and the window's sizes.
---@class engine.Director
engine.Director = {}

---@return engine.Director
function engine.Director:getInstance() end

---@return engine.Scene
function engine.Director:getRunningScene() end

---@return {width: number, height: number}
function engine.Director:getWinSize() end

---@return {width: number, height: number}
function engine.Director:getVisibleSize() end

---Script timers: a function called every frame or every interval.
---@class engine.Scheduler: engine.Ref
engine.Scheduler = {}

---@return engine.Scheduler
function engine.Scheduler:getInstance() end

---@alias engine.Scheduler.scheduleScriptFuncCallback fun(dt: number)

---(function, interval in seconds, paused): the function gets dt; interval 0 calls it every frame; returns the entry id
---@param arg1 engine.Scheduler.scheduleScriptFuncCallback
---@param arg2 number
---@param arg3 boolean
---@return integer
function engine.Scheduler:scheduleScriptFunc(arg1, arg2, arg3) end

---@param arg1 integer
function engine.Scheduler:unscheduleScriptEntry(arg1) end

---Small settings kept between runs, by key.
---@class engine.UserDefault
engine.UserDefault = {}

---@return engine.UserDefault
function engine.UserDefault:getInstance() end

---@param arg1 string
---@param arg2? string
---@return string
function engine.UserDefault:getStringForKey(arg1, arg2) end

---@param arg1 string
---@param arg2 string
function engine.UserDefault:setStringForKey(arg1, arg2) end

---@param arg1 string
---@param arg2? boolean
---@return boolean
function engine.UserDefault:getBoolForKey(arg1, arg2) end

---@param arg1 string
---@param arg2 boolean
function engine.UserDefault:setBoolForKey(arg1, arg2) end

---@param arg1 string
---@param arg2? integer
---@return integer
function engine.UserDefault:getIntegerForKey(arg1, arg2) end

---@param arg1 string
---@param arg2 integer
function engine.UserDefault:setIntegerForKey(arg1, arg2) end

---@return boolean
function engine.UserDefault:flush() end

---Paths: the writable folder and where a file of the assets resolves.
---@class engine.FileUtils
engine.FileUtils = {}

---@return engine.FileUtils
function engine.FileUtils:getInstance() end

---@return string
function engine.FileUtils:getWritablePath() end

---@param arg1 string
---@return string
function engine.FileUtils:fullPathForFilename(arg1) end

---@param arg1 string
---@return boolean
function engine.FileUtils:isFileExist(arg1) end

---Background music and sound effects.
---@class engine.SimpleAudioEngine
engine.SimpleAudioEngine = {}

---@return engine.SimpleAudioEngine
function engine.SimpleAudioEngine:getInstance() end

---@param arg1 string
function engine.SimpleAudioEngine:preloadBackgroundMusic(arg1) end

---(file[, loop]): WAV, OGG or MP3 found through the search paths; a missing file, or with sound on one that cannot be decoded, logs one line and plays nothing
---@param arg1 string
---@param arg2? boolean
function engine.SimpleAudioEngine:playBackgroundMusic(arg1, arg2) end

---@param arg1? boolean
function engine.SimpleAudioEngine:stopBackgroundMusic(arg1) end

function engine.SimpleAudioEngine:pauseBackgroundMusic() end

function engine.SimpleAudioEngine:resumeBackgroundMusic() end

function engine.SimpleAudioEngine:rewindBackgroundMusic() end

---false while paused and once music that does not loop has ended
---@return boolean
function engine.SimpleAudioEngine:isBackgroundMusicPlaying() end

---@return number
function engine.SimpleAudioEngine:getBackgroundMusicVolume() end

---0 to 1
---@param arg1 number
function engine.SimpleAudioEngine:setBackgroundMusicVolume(arg1) end

---decodes the file now, so its first play does not
---@param arg1 string
function engine.SimpleAudioEngine:preloadEffect(arg1) end

---(file[, loop[, pitch[, pan[, gain]]]]): pitch 0.5 to 2 (1 plays as recorded), pan -1 (left) to 1 (right), gain 0 to 1; returns the effect's id
---@param arg1 string
---@param arg2? boolean
---@param arg3? number
---@param arg4? number
---@param arg5? number
---@return integer
function engine.SimpleAudioEngine:playEffect(arg1, arg2, arg3, arg4, arg5) end

---@param arg1 integer
function engine.SimpleAudioEngine:pauseEffect(arg1) end

function engine.SimpleAudioEngine:pauseAllEffects() end

---@param arg1 integer
function engine.SimpleAudioEngine:resumeEffect(arg1) end

function engine.SimpleAudioEngine:resumeAllEffects() end

---@param arg1 integer
function engine.SimpleAudioEngine:stopEffect(arg1) end

function engine.SimpleAudioEngine:stopAllEffects() end

---forgets the decoded file; effects playing it play on
---@param arg1 string
function engine.SimpleAudioEngine:unloadEffect(arg1) end

---@return number
function engine.SimpleAudioEngine:getEffectsVolume() end

---0 to 1
---@param arg1 number
function engine.SimpleAudioEngine:setEffectsVolume(arg1) end

---A GL program of the game's shaders (ShaderManager): its uniforms; a node draws with it through setGLProgram.
---@class engine.GLProgram: engine.Ref
engine.GLProgram = {}

---compiled and linked in the run's OpenGL ES context
---@return boolean
function engine.GLProgram:isLinked() end

---"shader/NAME"
---@return string
function engine.GLProgram:getName() end

---name, x[, y[, z[, w]]]: a float, vec2, vec3 or vec4 uniform, kept through reloads; false when the linked program has no such active uniform
---@param arg1 string
---@param arg2 number
---@param arg3? number
---@param arg4? number
---@param arg5? number
---@return boolean
function engine.GLProgram:setUniformFloat(arg1, arg2, arg3, arg4, arg5) end

---name, i: an int, bool or sampler2D uniform
---@param arg1 string
---@param arg2 integer
---@return boolean
function engine.GLProgram:setUniformInt(arg1, arg2) end

---Anything on screen: position, size, children, visibility, actions.
---@class engine.Node: engine.Ref
engine.Node = {}

---@return engine.Node
function engine.Node:create() end

---@return string
function engine.Node:getName() end

---@param arg1 string
function engine.Node:setName(arg1) end

---@return integer
function engine.Node:getTag() end

---@param arg1 integer
function engine.Node:setTag(arg1) end

---@param arg1 string
---@return engine.Node
function engine.Node:getChildByName(arg1) end

---@return engine.Node[]
function engine.Node:getChildren() end

---@return integer
function engine.Node:getChildrenCount() end

---@return engine.Node
function engine.Node:getParent() end

---@return number
---@return number
function engine.Node:getPosition() end

---@param arg1 number
---@param arg2 number
function engine.Node:setPosition(arg1, arg2) end

---@return {width: number, height: number}
function engine.Node:getContentSize() end

---@param arg1 number
---@param arg2 number
function engine.Node:setContentSize(arg1, arg2) end

---@return {x: number, y: number}
function engine.Node:getAnchorPoint() end

---@param arg1 number
---@param arg2 number
function engine.Node:setAnchorPoint(arg1, arg2) end

---@return number
function engine.Node:getScale() end

---@param arg1 number
function engine.Node:setScale(arg1) end

---@return boolean
function engine.Node:isVisible() end

---@param arg1 boolean
function engine.Node:setVisible(arg1) end

---@return integer
function engine.Node:getLocalZOrder() end

---@param arg1 integer
function engine.Node:setLocalZOrder(arg1) end

---@param arg1 engine.Node
---@overload fun(self: engine.Node, arg1: engine.Node, arg2: integer)
function engine.Node:addChild(arg1) end

function engine.Node:removeFromParent() end

---@param arg1 number
---@param arg2 number
---@return number
---@return number
function engine.Node:convertToWorldSpace(arg1, arg2) end

---@param arg1 number
---@param arg2 number
---@return number
---@return number
function engine.Node:convertToNodeSpace(arg1, arg2) end

---@return {x: number, y: number, width: number, height: number}
function engine.Node:getBoundingBox() end

---@param arg1 engine.Action
---@return engine.Action
function engine.Node:runAction(arg1) end

function engine.Node:stopAllActions() end

---the program the node's images are drawn with (a widget's: the images it draws); nil: the engine's own
---@param arg1? engine.GLProgram
function engine.Node:setGLProgram(arg1) end

---@return engine.GLProgram
function engine.Node:getGLProgram() end

---The root of what is shown.
---@class engine.Scene: engine.Node
engine.Scene = {}

---@return engine.Scene
function engine.Scene:create() end

---Something a node does over time (run with runAction).
---@class engine.Action: engine.Ref
engine.Action = {}

---An action that calls a script function.
---@class engine.CallFunc: engine.Action
engine.CallFunc = {}

---@alias engine.CallFunc.createCallback fun()

---an action that calls the function when it runs
---@param arg1 engine.CallFunc.createCallback
---@return engine.CallFunc
function engine.CallFunc:create(arg1) end

---The base of the layout widgets: touches and their listener, hit tests, clones.
---@class engine.Widget: engine.Node
engine.Widget = {}

---@param arg1 boolean
function engine.Widget:setTouchEnabled(arg1) end

---@return boolean
function engine.Widget:isTouchEnabled() end

---@param arg1 boolean
function engine.Widget:setHighlighted(arg1) end

---@return boolean
function engine.Widget:isHighlighted() end

---@alias engine.Widget.addTouchEventListenerCallback fun(sender: engine.Widget, phase: integer)

---the function gets the sender and the phase: 0 began, 1 moved, 2 ended, 3 cancelled
---@param arg1 engine.Widget.addTouchEventListenerCallback
function engine.Widget:addTouchEventListener(arg1) end

---@param arg1 number
---@param arg2 number
---@return boolean
function engine.Widget:hitTest(arg1, arg2) end

---@return engine.Widget
function engine.Widget:clone() end

---A panel: a widget that holds other widgets.
---@class engine.Layout: engine.Widget
engine.Layout = {}

---a new, empty widget: set its size and position and add it to a panel
---@return engine.Layout
function engine.Layout:create() end

---An image.
---@class engine.ImageView: engine.Widget
engine.ImageView = {}

---() or (image file of the assets); one that cannot be loaded logs a line and shows nothing
---@return engine.ImageView
---@overload fun(self: engine.ImageView, arg1: string): engine.ImageView
function engine.ImageView:create() end

---A clipped panel whose content scrolls; scroll it from a script with scrollTo*/jumpTo*.
---@class engine.ScrollView: engine.Layout
engine.ScrollView = {}

---a new, empty widget: set its size and position and add it to a panel
---@return engine.ScrollView
function engine.ScrollView:create() end

---the size of what scrolls (never smaller than the view)
---@param arg1 {width: number, height: number}
function engine.ScrollView:setInnerContainerSize(arg1) end

---@return {width: number, height: number}
function engine.ScrollView:getInnerContainerSize() end

---where what scrolls stands: y is 0 at the bottom end, view height - inner height at the top
---@return {x: number, y: number}
function engine.ScrollView:getInnerContainerPosition() end

---0 none, 1 vertical (the default), 2 horizontal, 3 both
---@param arg1 integer
function engine.ScrollView:setDirection(arg1) end

---@return integer
function engine.ScrollView:getDirection() end

---@param arg1 boolean
function engine.ScrollView:setBounceEnabled(arg1) end

---@return boolean
function engine.ScrollView:isBounceEnabled() end

function engine.ScrollView:jumpToTop() end

function engine.ScrollView:jumpToBottom() end

function engine.ScrollView:jumpToLeft() end

function engine.ScrollView:jumpToRight() end

---0 the top, 100 the bottom
---@param arg1 number
function engine.ScrollView:jumpToPercentVertical(arg1) end

---0 the left end, 100 the right
---@param arg1 number
function engine.ScrollView:jumpToPercentHorizontal(arg1) end

---(seconds, attenuated): moves over that many seconds of frames, slowing toward the end when attenuated; 0 moves at once. A touch or another scroll stops it
---@param arg1 number
---@param arg2 boolean
function engine.ScrollView:scrollToTop(arg1, arg2) end

---(seconds, attenuated), as scrollToTop
---@param arg1 number
---@param arg2 boolean
function engine.ScrollView:scrollToBottom(arg1, arg2) end

---(seconds, attenuated), as scrollToTop
---@param arg1 number
---@param arg2 boolean
function engine.ScrollView:scrollToLeft(arg1, arg2) end

---(seconds, attenuated), as scrollToTop
---@param arg1 number
---@param arg2 boolean
function engine.ScrollView:scrollToRight(arg1, arg2) end

---(percent, seconds, attenuated): 0 the top, 100 the bottom
---@param arg1 number
---@param arg2 number
---@param arg3 boolean
function engine.ScrollView:scrollToPercentVertical(arg1, arg2, arg3) end

---(percent, seconds, attenuated): 0 the left end, 100 the right
---@param arg1 number
---@param arg2 number
---@param arg3 boolean
function engine.ScrollView:scrollToPercentHorizontal(arg1, arg2, arg3) end

---a scrollTo* is under way
---@return boolean
function engine.ScrollView:isAutoScrolling() end

---Text in several styles and images, wrapped in lines.
---@class engine.RichText: engine.Widget
engine.RichText = {}

---a new, empty widget: set its size and position and add it to a panel
---@return engine.RichText
function engine.RichText:create() end

---A button with a title.
---@class engine.Button: engine.Widget
engine.Button = {}

---() or (normal image[, pressed image[, disabled image]]) of the assets; nil when the normal image cannot be loaded
---@return engine.Button
---@overload fun(self: engine.Button, arg1: string, arg2?: string, arg3?: string): engine.Button
function engine.Button:create() end

---@param arg1 string
function engine.Button:setTitleText(arg1) end

---@return string
function engine.Button:getTitleText() end

---A line or block of text in a font.
---@class engine.Text: engine.Widget
engine.Text = {}

---() or (text, font file or "" for the default, size)
---@return engine.Text
---@overload fun(self: engine.Text, arg1: string, arg2: string, arg3: number): engine.Text
function engine.Text:create() end

---@param arg1 string
function engine.Text:setString(arg1) end

---@return string
function engine.Text:getString() end

---@param arg1 number
function engine.Text:setFontSize(arg1) end

---@return number
function engine.Text:getFontSize() end

---A bar filled to a percent.
---@class engine.LoadingBar: engine.Widget
engine.LoadingBar = {}

---() or (bar image[, percent])
---@return engine.LoadingBar
---@overload fun(self: engine.LoadingBar, arg1: string, arg2?: number): engine.LoadingBar
function engine.LoadingBar:create() end

---@param arg1 number
function engine.LoadingBar:setPercent(arg1) end

---@return number
function engine.LoadingBar:getPercent() end

---A box the player selects or unselects.
---@class engine.CheckBox: engine.Widget
engine.CheckBox = {}

---a new, empty widget: set its size and position and add it to a panel
---@return engine.CheckBox
function engine.CheckBox:create() end

---@param arg1 boolean
function engine.CheckBox:setSelected(arg1) end

---@return boolean
function engine.CheckBox:isSelected() end

---@alias engine.CheckBox.addEventListenerCallback fun(sender: engine.Widget, event: integer)

---event: 0 selected, 1 unselected
---@param arg1 engine.CheckBox.addEventListenerCallback
function engine.CheckBox:addEventListener(arg1) end

---A bar the player drags to a percent.
---@class engine.Slider: engine.Widget
engine.Slider = {}

---a new, empty widget: set its size and position and add it to a panel
---@return engine.Slider
function engine.Slider:create() end

---@param arg1 integer
function engine.Slider:setPercent(arg1) end

---@return integer
function engine.Slider:getPercent() end

---@alias engine.Slider.addEventListenerCallback fun(sender: engine.Widget, event: integer)

---event: 0 the percent changed (read it with getPercent)
---@param arg1 engine.Slider.addEventListenerCallback
function engine.Slider:addEventListener(arg1) end

---A text input, with the on-screen keyboard.
---@class engine.TextField: engine.Widget
engine.TextField = {}

---() or (placeholder, font file or "" for the default, size)
---@return engine.TextField
---@overload fun(self: engine.TextField, arg1: string, arg2: string, arg3: number): engine.TextField
function engine.TextField:create() end

---@param arg1 string
function engine.TextField:setString(arg1) end

---@return string
function engine.TextField:getString() end

---@param arg1 string
function engine.TextField:setPlaceHolder(arg1) end

---@return string
function engine.TextField:getPlaceHolder() end

---@param arg1 integer
function engine.TextField:setMaxLength(arg1) end

---@return integer
function engine.TextField:getMaxLength() end

---@param arg1 boolean
function engine.TextField:setMaxLengthEnabled(arg1) end

---@return boolean
function engine.TextField:isMaxLengthEnabled() end

---@param arg1 boolean
function engine.TextField:setPasswordEnabled(arg1) end

---@return boolean
function engine.TextField:isPasswordEnabled() end

function engine.TextField:attachWithIME() end

function engine.TextField:detachWithIME() end

---@alias engine.TextField.addEventListenerCallback fun(sender: engine.Widget, event: integer)

---event: 0 the keyboard attached, 1 detached, 2 text inserted, 3 text deleted
---@param arg1 engine.TextField.addEventListenerCallback
function engine.TextField:addEventListener(arg1) end

---A scroll view whose items stand in one column or row.
---@class engine.ListView: engine.ScrollView
engine.ListView = {}

---a new, empty widget: set its size and position and add it to a panel
---@return engine.ListView
function engine.ListView:create() end

---@param arg1 engine.Widget
function engine.ListView:pushBackCustomItem(arg1) end

---@param arg1 engine.Widget
---@param arg2 integer
function engine.ListView:insertCustomItem(arg1, arg2) end

---@param arg1 integer
function engine.ListView:removeItem(arg1) end

function engine.ListView:removeLastItem() end

function engine.ListView:removeAllItems() end

---@param arg1 integer
---@return engine.Widget
function engine.ListView:getItem(arg1) end

---@return engine.Widget[]
function engine.ListView:getItems() end

---@param arg1 engine.Widget
---@return integer
function engine.ListView:getIndex(arg1) end

---@return integer
function engine.ListView:getCurSelectedIndex() end

---@param arg1 number
function engine.ListView:setItemsMargin(arg1) end

---@return number
function engine.ListView:getItemsMargin() end

function engine.ListView:refreshView() end

---@alias engine.ListView.addEventListenerCallback fun(sender: engine.Widget, event: integer)

---event: 0 an item's press began, 1 it ended (getCurSelectedIndex says which)
---@param arg1 engine.ListView.addEventListenerCallback
function engine.ListView:addEventListener(arg1) end

---Pages the player swipes between, one shown at a time.
---@class engine.PageView: engine.Layout
engine.PageView = {}

---a new, empty widget: set its size and position and add it to a panel
---@return engine.PageView
function engine.PageView:create() end

---@param arg1 engine.Layout
function engine.PageView:addPage(arg1) end

---@param arg1 integer
function engine.PageView:removePageAtIndex(arg1) end

---@param arg1 integer
---@return engine.Layout
function engine.PageView:getPage(arg1) end

---@return engine.Layout[]
function engine.PageView:getPages() end

---@return integer
function engine.PageView:getCurPageIndex() end

---@param arg1 integer
function engine.PageView:scrollToPage(arg1) end

---@alias engine.PageView.addEventListenerCallback fun(sender: engine.Widget, event: integer)

---event: 0 turned to another page (getCurPageIndex)
---@param arg1 engine.PageView.addEventListenerCallback
function engine.PageView:addEventListener(arg1) end

---Text drawn with a bitmap font.
---@class engine.TextBMFont: engine.Widget
engine.TextBMFont = {}

---() or (text, .fnt file of the assets)
---@return engine.TextBMFont
---@overload fun(self: engine.TextBMFont, arg1: string, arg2: string): engine.TextBMFont
function engine.TextBMFont:create() end

---@param arg1 string
function engine.TextBMFont:setString(arg1) end

---@return string
function engine.TextBMFont:getString() end

---Digits or characters drawn from a character map image.
---@class engine.TextAtlas: engine.Widget
engine.TextAtlas = {}

---() or (text, character map image, character width, height, first character)
---@return engine.TextAtlas
---@overload fun(self: engine.TextAtlas, arg1: string, arg2: string, arg3: integer, arg4: integer, arg5: string): engine.TextAtlas
function engine.TextAtlas:create() end

---@param arg1 string
function engine.TextAtlas:setString(arg1) end

---@return string
function engine.TextAtlas:getString() end

---A bag of named values: what events carry and panels are shown with.
---@class ExtraParams: engine.Ref
ExtraParams = {}

---@return ExtraParams
function ExtraParams:create() end

---@param arg1 string
---@return boolean
function ExtraParams:hasProperty(arg1) end

---@param arg1 string
---@return boolean
function ExtraParams:getBoolValue(arg1) end

---@param arg1 string
---@return integer
function ExtraParams:getIntValue(arg1) end

---@param arg1 string
---@return string
function ExtraParams:getStringValue(arg1) end

---@param arg1 string
---@return integer
function ExtraParams:getLongValue(arg1) end

---@param arg1 string
---@return number
function ExtraParams:getFloatValue(arg1) end

---@param arg1 string
---@return integer[]
function ExtraParams:getIntArray(arg1) end

---@param arg1 string
---@return integer[]
function ExtraParams:getIntVector(arg1) end

---@param arg1 string
---@return table<integer, integer>
function ExtraParams:getIntMap(arg1) end

---@param arg1 string
---@param arg2 string
function ExtraParams:setValue(arg1, arg2) end

---@param arg1 string
---@param arg2 string
function ExtraParams:setStringValue(arg1, arg2) end

---@param arg1 string
---@param arg2 integer
function ExtraParams:setIntValue(arg1, arg2) end

---@param arg1 string
---@param arg2 integer
function ExtraParams:setLongValue(arg1, arg2) end

---@param arg1 string
---@param arg2 boolean
function ExtraParams:setBoolValue(arg1, arg2) end

---@param arg1 string
---@param arg2 number
function ExtraParams:setFloatValue(arg1, arg2) end

---@param arg1 string
---@param arg2 integer[]
function ExtraParams:setVectorValue(arg1, arg2) end

---@param arg1 string
---@param arg2 table<integer, integer>
function ExtraParams:setMapValue(arg1, arg2) end

---keeps the message itself, not a copy, and does not keep it alive
---@param arg1 string
---@param arg2 Amf3Object
function ExtraParams:setAmf3ObjectValue(arg1, arg2) end

---nil when none was stored or the message is gone
---@param arg1 string
---@return Amf3Object
function ExtraParams:getAmf3ObjectValue(arg1) end

---The game's settings from config/system.xml: server lists, test mode, forced update, the FPS display.
---@class SystemManager
SystemManager = {}

---@return SystemManager
function SystemManager:getInstance() end

---@param arg1 string
---@return boolean
function SystemManager:load(arg1) end

---@param arg1 string
---@param arg2? string
---@return string
function SystemManager:getConfig(arg1, arg2) end

---@param arg1 string
---@param arg2 string
function SystemManager:setConfig(arg1, arg2) end

---@return boolean
function SystemManager:getShowFps() end

---@return boolean
function SystemManager:getTestMode() end

---@param arg1 boolean
function SystemManager:setTestMode(arg1) end

---@return boolean
function SystemManager:getForceUpdate() end

---@param arg1 boolean
function SystemManager:setForceUpdate(arg1) end

---@return string
function SystemManager:getServerListURL() end

---@return string
function SystemManager:getTestServerListURL() end

---The two server connections: connecting, sending a message, the repeatable commands.
---@class TcpHelper
TcpHelper = {}

---@param arg1 TcpClientType
---@param arg2 string
---@param arg3 integer
function TcpHelper:initClient(arg1, arg2, arg3) end

---@param arg1 TcpClientType
function TcpHelper:stop(arg1) end

---@param arg1 TcpClientType
---@return boolean
function TcpHelper:isConnected(arg1) end

---@param arg1 Amf3Object
function TcpHelper:sendToWorldServer(arg1) end

---@param arg1 Amf3Object
function TcpHelper:sendToGameServer(arg1) end

---@param arg1 integer
---@return boolean
function TcpHelper:isRepeatablePacket(arg1) end

---@param arg1 integer
function TcpHelper:setRepeatablePacket(arg1) end

---@param arg1 integer
function TcpHelper:removeRepeatablePacket(arg1) end

function TcpHelper:resetFlags() end

---Routes the server's replies of a command number to a script function.
---@class ScriptPacketFactory
ScriptPacketFactory = {}

---@alias ScriptPacketFactory.registerFactoryCallback fun(message: Amf3Object)
---@alias ScriptPacketFactory.registerFactoryCallback2 fun(message: Amf3Object)

---(command, message handler[, error handler]): each gets the Amf3Object, valid during the call (retain it to keep it)
---@param arg1 integer
---@param arg2 ScriptPacketFactory.registerFactoryCallback
---@overload fun(self: ScriptPacketFactory, arg1: integer, arg2: ScriptPacketFactory.registerFactoryCallback, arg3: ScriptPacketFactory.registerFactoryCallback2)
function ScriptPacketFactory:registerFactory(arg1, arg2) end

---Scenes and the event channel: showing a scene, registering for and dispatching events.
---@class SceneManager: engine.Ref
SceneManager = {}

---@return SceneManager
function SceneManager:getInstance() end

---@return boolean
function SceneManager:init() end

function SceneManager:destroy() end

---@param arg1 string
function SceneManager:showScene(arg1) end

---@param arg1 string
function SceneManager:pushScene(arg1) end

function SceneManager:popScene() end

---@param arg1 string
---@return WidgetController
function SceneManager:findWidgetController(arg1) end

---@return string
function SceneManager:getFirstScene() end

---@param arg1 string
function SceneManager:setFirstScene(arg1) end

---@return table<string, string>
function SceneManager:getPreloads() end

---@alias SceneManager.registerEventCallback fun(bag: ExtraParams)

---the function gets its own copy of each dispatched bag
---@param arg1 EventType
---@param arg2 SceneManager.registerEventCallback
function SceneManager:registerEvent(arg1, arg2) end

---the handlers get copies of the bag
---@param arg1 EventType
---@overload fun(self: SceneManager, arg1: EventType, arg2: ExtraParams)
function SceneManager:dispatchEvent(arg1) end

---A panel: its layout, its widgets by name, its animations and events.
---@class WidgetController: engine.Ref
WidgetController = {}

---@return string
function WidgetController:getName() end

---@param arg1 string
---@return engine.Ref
---@overload fun(self: WidgetController, arg1: string, arg2: engine.Ref): engine.Ref
function WidgetController:playUIAnimation(arg1) end

---@param arg1 string
---@return engine.Widget
function WidgetController:findWidget(arg1) end

---@return engine.Widget
function WidgetController:getUIWidget() end

---@param arg1 boolean
function WidgetController:setAutoRelease(arg1) end

function WidgetController:releaseResources() end

---A panel with tabs, one shown at a time.
---@class TabWidgetController: WidgetController
TabWidgetController = {}

---@return integer
function TabWidgetController:getCurrentTabIndex() end

---@param arg1 integer
function TabWidgetController:showTab(arg1) end

---A panel with check tabs, any number selected.
---@class CheckTabWidgetController: WidgetController
CheckTabWidgetController = {}

---@param arg1 integer
function CheckTabWidgetController:showTab(arg1) end

---A panel whose load, unload and show/hide are script functions (registerWidget).
---@class ScriptWidget: WidgetController
ScriptWidget = {}

---@alias ScriptWidget.registerEventCallback fun(bag: ExtraParams)

---(event, function, only while loaded): the function gets the event's bag; with the flag true, only while the panel is loaded
---@param arg1 EventType
---@param arg2 ScriptWidget.registerEventCallback
---@overload fun(self: ScriptWidget, arg1: EventType, arg2: ScriptWidget.registerEventCallback, arg3: boolean)
function ScriptWidget:registerEvent(arg1, arg2) end

---@alias ScriptWidget.registerWidgetCallback fun(bag: ExtraParams)
---@alias ScriptWidget.registerWidgetCallback2 fun(bag: ExtraParams)
---@alias ScriptWidget.registerWidgetCallback3 fun(status: integer, bag: ExtraParams)

---(layout folder, layout file, show event, hide event, load, unload, show/hide handlers): load and unload get a bag, show/hide gets WIDGET_STATUS_SHOW or _HIDE and a bag; a missing function is no handler
---@param arg1 string
---@param arg2 string
---@param arg3 EventType
---@param arg4 EventType
---@param arg5? ScriptWidget.registerWidgetCallback
---@param arg6? ScriptWidget.registerWidgetCallback2
---@param arg7? ScriptWidget.registerWidgetCallback3
---@return ScriptWidget
function ScriptWidget:registerWidget(arg1, arg2, arg3, arg4, arg5, arg6, arg7) end

---A script panel with tabs (registerTabWidget).
---@class TabScriptWidget: TabWidgetController
TabScriptWidget = {}

---@alias TabScriptWidget.registerEventCallback fun(bag: ExtraParams)

---(event, function, only while loaded): the function gets the event's bag; with the flag true, only while the panel is loaded
---@param arg1 EventType
---@param arg2 TabScriptWidget.registerEventCallback
---@param arg3 boolean
function TabScriptWidget:registerEvent(arg1, arg2, arg3) end

---@alias TabScriptWidget.registerWidgetCallback fun(bag: ExtraParams)
---@alias TabScriptWidget.registerWidgetCallback2 fun(bag: ExtraParams)
---@alias TabScriptWidget.registerWidgetCallback3 fun(status: integer, bag: ExtraParams)

---as ScriptWidget's, then the tab handler (status and a bag)
---@param arg1 string
---@param arg2 string
---@param arg3 EventType
---@param arg4 EventType
---@param arg5? TabScriptWidget.registerWidgetCallback
---@param arg6? TabScriptWidget.registerWidgetCallback2
---@param arg7? TabScriptWidget.registerWidgetCallback3
---@param arg8? TabScriptWidget.registerWidgetCallback3
---@return TabScriptWidget
function TabScriptWidget:registerWidget(arg1, arg2, arg3, arg4, arg5, arg6, arg7, arg8) end

---A script panel with check tabs (registerCheckTabWidget).
---@class CheckTabScriptWidget: CheckTabWidgetController
CheckTabScriptWidget = {}

---@alias CheckTabScriptWidget.registerEventCallback fun(bag: ExtraParams)

---(event, function, only while loaded): the function gets the event's bag; with the flag true, only while the panel is loaded
---@param arg1 EventType
---@param arg2 CheckTabScriptWidget.registerEventCallback
---@param arg3 boolean
function CheckTabScriptWidget:registerEvent(arg1, arg2, arg3) end

---@alias CheckTabScriptWidget.registerWidgetCallback fun(bag: ExtraParams)
---@alias CheckTabScriptWidget.registerWidgetCallback2 fun(bag: ExtraParams)
---@alias CheckTabScriptWidget.registerWidgetCallback3 fun(status: integer, bag: ExtraParams)

---as ScriptWidget's, then the tab and check handlers (status and a bag holding "index")
---@param arg1 string
---@param arg2 string
---@param arg3 EventType
---@param arg4 EventType
---@param arg5? CheckTabScriptWidget.registerWidgetCallback
---@param arg6? CheckTabScriptWidget.registerWidgetCallback2
---@param arg7? CheckTabScriptWidget.registerWidgetCallback3
---@param arg8? CheckTabScriptWidget.registerWidgetCallback3
---@param arg9? CheckTabScriptWidget.registerWidgetCallback3
---@return CheckTabScriptWidget
function CheckTabScriptWidget:registerWidget(arg1, arg2, arg3, arg4, arg5, arg6, arg7, arg8, arg9) end

---@class Amf3Object: engine.Ref
Amf3Object = {}

---@return Amf3Object
function Amf3Object:create() end

---@return integer
function Amf3Object:getType() end

---@param arg1 integer
function Amf3Object:setType(arg1) end

---@param arg1 string
---@return boolean
function Amf3Object:hasValue(arg1) end

---@param arg1 string
---@param arg2? boolean
---@return boolean
function Amf3Object:getBoolValue(arg1, arg2) end

---@param arg1 string
---@param arg2? integer
---@return integer
function Amf3Object:getIntValue(arg1, arg2) end

---@param arg1 string
---@param arg2? integer
---@return integer
function Amf3Object:getLongValue(arg1, arg2) end

---@param arg1 string
---@param arg2? number
---@return number
function Amf3Object:getFloatValue(arg1, arg2) end

---@param arg1 string
---@param arg2? string
---@return string
function Amf3Object:getStringValue(arg1, arg2) end

---@param arg1 string
---@return Amf3Object
function Amf3Object:getObjectValue(arg1) end

---@return Amf3Object[]
---@overload fun(self: Amf3Object, arg1: string): Amf3Object[]
function Amf3Object:getObjectArray() end

---@return integer[]
---@overload fun(self: Amf3Object, arg1: string): integer[]
function Amf3Object:getIntArray() end

---@param arg1 string
---@return integer[]
function Amf3Object:getLongArray(arg1) end

---@return integer[]
function Amf3Object:getByteArray() end

---@param arg1? boolean
---@return string
function Amf3Object:dump(arg1) end

---the kind follows the value: boolean, number (a long, the fraction dropped), string, Amf3Object (a nested copy; one nested deeper than 128 levels is refused with a log line); other values store nothing
---@param arg1 string
---@param arg2 any
function Amf3Object:setValue(arg1, arg2) end

---@param arg1 string
---@param arg2 integer
function Amf3Object:setIntValue(arg1, arg2) end

---@param arg1 string
---@param arg2 integer
function Amf3Object:setLongValue(arg1, arg2) end

---@param arg1 string
---@param arg2 number
function Amf3Object:setDoubleValue(arg1, arg2) end

---@param arg1 string
---@param arg2 boolean
function Amf3Object:setBooleanValue(arg1, arg2) end

---@param arg1 string
---@param arg2 string
function Amf3Object:setStringValue(arg1, arg2) end

---@param arg1 string
---@param arg2 Amf3Object
function Amf3Object:setAmf3ObjectValue(arg1, arg2) end

---@param arg1 string
---@param arg2 string[]
function Amf3Object:setStringVectorValue(arg1, arg2) end

---@param arg1 string
---@param arg2 integer[]
function Amf3Object:setIntVectorValue(arg1, arg2) end

---@param arg1 string
---@param arg2 integer[]
function Amf3Object:setLongVectorValue(arg1, arg2) end

---@param arg1 string
---@param arg2 Amf3Object[]
function Amf3Object:setAmf3ObjectVectorValue(arg1, arg2) end

---@class Amf3Utils
Amf3Utils = {}

---@param arg1 string
---@return Amf3Object
function Amf3Utils:decodeFromFile(arg1) end

---The login flow: platform login, binding, logout and reconnecting.
---@class LoginManager: engine.Ref
LoginManager = {}

---@return LoginManager
function LoginManager:new() end

---@return LoginManager
function LoginManager:getInstance() end

---@param arg1 string
---@overload fun(self: LoginManager, arg1: integer, arg2: string, arg3: string)
function LoginManager:login(arg1) end

---@param arg1 boolean
function LoginManager:reconnect(arg1) end

function LoginManager:disconnect() end

---@param arg1 integer
function LoginManager:bind(arg1) end

---@param arg1 integer
function LoginManager:startLogin(arg1) end

---@param arg1 integer
function LoginManager:startBind(arg1) end

function LoginManager:startLogout() end

---@param arg1 integer
---@return boolean
function LoginManager:isSupportPlatform(arg1) end

---@param arg1 ExtraParams
function LoginManager:onReAuthorize(arg1) end

function LoginManager:flushSyncInfo() end

function LoginManager:flushPlayerInfo() end

function LoginManager:flushGoverment() end

function LoginManager:customerService() end

function LoginManager:setRoleInfo() end

function LoginManager:resetGuest() end

---The player's language's texts, looked up by key.
---@class LocaleStringManager: engine.Ref
LocaleStringManager = {}

---@return LocaleStringManager
function LocaleStringManager:getInstance() end

---@param arg1 string
---@return string
function LocaleStringManager:getLocaleString(arg1) end

---Text helpers: splitting a string and its hash value.
---@class StringHelper: engine.Ref
StringHelper = {}

---@param arg1 string
---@param arg2 string
---@return string[]
function StringHelper:split(arg1, arg2) end

---The game's SQLite databases: opening one and running queries with bound arguments.
---@class SqliteDB
SqliteDB = {}

---@param arg1 string
---@return boolean
function SqliteDB:init(arg1) end

---the open database of that name: the copy installed by `init`, else one found among the packaged files, opened read-only (a write returns 8), else a new one in the writable folder; nil when it cannot be opened
---@param arg1 string
---@return SqliteDB
function SqliteDB:getDatabase(arg1) end

---the statements' result code (0 is success). With values: one statement, whose `?` placeholders take the values in order, as data, never as SQL (strings as text, numbers, booleans as 1 and 0, nil as NULL). A nil inside the array binds NULL; when the last values are nil, give the count as `n`: `{name, nil, n = 2}`. A count other than the placeholders' is 25 (SQLITE_RANGE), a second statement or a value of another type 21 (SQLITE_MISUSE), each logged as `execute sql error:CODE`
---@param arg1 string
---@return integer
---@overload fun(self: SqliteDB, arg1: string, arg2: any[]): integer
function SqliteDB:execute(arg1) end

---every result row, each a table of column name to text (NULL as ""). With values: bound as for `execute`; a failure is logged as `filter error:CODE` and returns the rows read before it
---@param arg1 string
---@return (table<string, string>)[]
---@overload fun(self: SqliteDB, arg1: string, arg2: any[]): (table<string, string>)[]
function SqliteDB:filter(arg1) end

---One element of a parsed XML file: its attributes and child elements.
---@class XmlNode: engine.Ref
XmlNode = {}

---@return table<string, string>
function XmlNode:getAttributes() end

---@param arg1 string
---@return string
function XmlNode:getAttribute(arg1) end

---@param arg1? string
---@return XmlNode[]
function XmlNode:getElements(arg1) end

---A parsed XML file; its root element is an XmlNode.
---@class XmlDocument: engine.Ref
XmlDocument = {}

---@return XmlNode
function XmlDocument:getRootElement() end

---Reads XML files of the assets into XmlDocument objects, or element by element.
---@class XmlReader
XmlReader = {}

---a relative path is looked up in the download folder, the data folder, the assets folder, then the download folder's and the assets folder's script/ (the first file found); an absolute path is read as it stands; nil when the file cannot be read or does not parse
---@param arg1 string
---@return XmlDocument
function XmlReader:loadXML(arg1) end

---@alias XmlReader.parseXMLCallback fun(element: XmlNode)

---(path, function): the function is called once per child element of the root, in order, with an XmlNode valid only during the call; false when the file cannot be read or does not parse. The path resolves as loadXML's
---@param arg1 string
---@param arg2 XmlReader.parseXMLCallback
---@return boolean
function XmlReader:parseXML(arg1, arg2) end

---File downloads over HTTP, reported to script functions.
---@class HttpHelper: engine.Ref
HttpHelper = {}

---@return HttpHelper
function HttpHelper:getInstance() end

---@alias HttpHelper.initCallback fun(key: string, path: string)
---@alias HttpHelper.initCallback2 fun(key: string, code: integer)
---@alias HttpHelper.initCallback3 fun(key: string, now: integer, total: integer)

---(on complete, on error[, on progress]): key is the download's key (its file when none was given), path the file written, code the failure, now and total the bytes so far and in all
---@param arg1 HttpHelper.initCallback
---@param arg2 HttpHelper.initCallback2
---@overload fun(self: HttpHelper, arg1: HttpHelper.initCallback, arg2: HttpHelper.initCallback2, arg3: HttpHelper.initCallback3)
function HttpHelper:init(arg1, arg2) end

---@param arg1 string
---@param arg2 string
---@overload fun(self: HttpHelper, arg1: string, arg2: string, arg3: string)
function HttpHelper:download(arg1, arg2) end

---aborts the running download and drops the queued ones: none of them reports, no partial file stays
function HttpHelper:purge() end

---Rich text from the game's mark-up (colours, images, line breaks).
---@class CustomRichText: engine.RichText
CustomRichText = {}

---@return CustomRichText
function CustomRichText:create() end

---@return CustomRichText
function CustomRichText:createInstance() end

---replaces the content with the mark-up's runs
---@param arg1 string
function CustomRichText:setString(arg1) end

---@return integer
function CustomRichText:getFontSize() end

---@param arg1 integer
function CustomRichText:setFontSize(arg1) end

---@return string
function CustomRichText:getFontName() end

---@param arg1 string
function CustomRichText:setFontName(arg1) end

---@return {r: integer, g: integer, b: integer}
function CustomRichText:getFontColor() end

---a colour table {r=, g=, b=}
---@param arg1 {r: integer, g: integer, b: integer}
function CustomRichText:setFontColor(arg1) end

---Loads and unloads the sprite-sheet animations of the assets.
---@class AnimationHelper: engine.Ref
AnimationHelper = {}

---@param arg1 string
---@return engine.Ref
---@overload fun(self: AnimationHelper, arg1: string, arg2: string): engine.Ref
function AnimationHelper:loadAnimation(arg1) end

---@param arg1 string
---@return boolean
function AnimationHelper:unloadAnimation(arg1) end

---@param arg1 string
---@return boolean
function AnimationHelper:preloadAnimation(arg1) end

---A web page shown over the game, with a listener for its loads.
---@class WebView: engine.Ref
WebView = {}

---@return WebView
function WebView:getInstance() end

---(url[, flag]): the flag true gives the customer-service title, false or none the notice title
---@param arg1 string
---@overload fun(self: WebView, arg1: string, arg2: boolean)
function WebView:show(arg1) end

function WebView:hide() end

---@param arg1 string
function WebView:openLink(arg1) end

---@param arg1 string
function WebView:setBackground(arg1) end

---not supported: logs a line
---@param arg1 number
---@param arg2 number
---@param arg3 number
---@param arg4 number
function WebView:setBounds(arg1, arg2, arg3, arg4) end

---@alias WebView.setListenerCallback fun(url: string, code: integer)

---(function or nil): called with (url, 0) when a page completes, (url, code) when it fails
---@param arg1? WebView.setListenerCallback
function WebView:setListener(arg1) end

---the function set by setListener, or nil
---@return function
function WebView:getListener() end

---The notice board: the server's announcements panel.
---@class NoticeHelper
NoticeHelper = {}

function NoticeHelper:init() end

---(0): the notice page, (1): the customer-service page; other types show nothing
---@param arg1 integer
function NoticeHelper:show(arg1) end

function NoticeHelper:hide() end

---Sharing to and inviting from the platforms' social networks.
---@class ShareManager: engine.Ref
ShareManager = {}

---@return ShareManager
function ShareManager:getInstance() end

---@param arg1 integer
---@param arg2 string
function ShareManager:shareToPimoraWithPhoto(arg1, arg2) end

---@param arg1 integer
---@param arg2 string
function ShareManager:shareToTovanWithPhoto(arg1, arg2) end

---(title, description, url, image url)
---@param arg1 string
---@param arg2 string
---@param arg3 string
---@param arg4 string
function ShareManager:invitePimoraFriend(arg1, arg2, arg3, arg4) end

---(title, description, image path)
---@param arg1 string
---@param arg2 string
---@param arg3 string
function ShareManager:inviteTovanFriend(arg1, arg2, arg3) end

---@param arg1 string
function ShareManager:showBBS(arg1) end

---The army formations the game data defines.
---@class FormationManager: engine.Ref
FormationManager = {}

---@return FormationManager
function FormationManager:getInstance() end

---@param arg1 integer
---@return Formation
function FormationManager:findById(arg1) end

---@return Formation[]
function FormationManager:getAvailableFormations() end

---One army formation: its id, name and slot configuration.
---@class Formation: engine.Ref
Formation = {}

---@return integer
function Formation:getId() end

---@return string
function Formation:getName() end

---@return integer[]
function Formation:getConfigs() end

---@return integer[]
function Formation:getConfigIndexes() end

---@param arg1 string
---@return integer
function getHashValue(arg1) end

---Dates and times: the current time, formatting, server time and start-up time.
---@class Calendar: engine.Ref
Calendar = {}

---@param arg1? integer
---@return Calendar
function Calendar:new(arg1) end

---@param arg1 integer
---@return Calendar
function Calendar:create(arg1) end

---@param arg1? string
---@return string
function Calendar:toFormatString(arg1) end

---@return string
function Calendar:toLocaleString() end

---@param arg1 integer
---@return string
function Calendar:ConvertSecondToTimerString(arg1) end

---hours, minutes, seconds; the native form's three outputs may be passed too and are ignored
---@param arg1 integer
---@return integer
---@return integer
---@return integer
---@overload fun(self: Calendar, arg1: integer, arg2: any, arg3: any, arg4: any): integer, integer, integer
function Calendar:ConvertSecondToTimer(arg1) end

---@return integer
function Calendar:getStartupTime() end

---@return integer
function Calendar:getStartupTimeInMills() end

function Calendar:initStartupTime() end

---The asset updater: checks the server's version and downloads newer assets.
---@class UpgradeManager
UpgradeManager = {}

---@return UpgradeManager
function UpgradeManager:getInstance() end

function UpgradeManager:initManager() end

function UpgradeManager:start() end

---@return string
function UpgradeManager:getDownloadPath() end

---@return string
function UpgradeManager:getLocalVersion() end

---@return string
function UpgradeManager:getRemoteVersion() end

---@return string
function UpgradeManager:getAppVersion() end

---An action that moves a loading bar to a percent over time.
---@class ProgressToAction: engine.Action
ProgressToAction = {}

---duration, loading bar, total, from, to; nil without a bar or with a total not above 0
---@param arg1 number
---@param arg2 engine.LoadingBar
---@param arg3 number
---@param arg4 number
---@param arg5 number
---@return ProgressToAction
function ProgressToAction:create(arg1, arg2, arg3, arg4, arg5) end

---A map view: scrolls and zooms a large content in two directions.
---@class CustomScrollView: engine.Layout
CustomScrollView = {}

---@return CustomScrollView
function CustomScrollView:create() end

---@return CustomScrollView
function CustomScrollView:createInstance() end

---binds the first child as the content
function CustomScrollView:initScrollView() end

---@param arg1 number
---@param arg2 number
function CustomScrollView:scrollBy(arg1, arg2) end

---@param arg1 number
---@param arg2 number
---@param arg3 number
function CustomScrollView:scrollBySmooth(arg1, arg2, arg3) end

function CustomScrollView:scrollToCenter() end

---@param arg1 engine.Node
function CustomScrollView:scrollToTarget(arg1) end

---@param arg1 engine.Node
---@param arg2 number
function CustomScrollView:scrollToTargetSmooth(arg1, arg2) end

---sends EVENT_MAP_ZOOM when the clamped scale changes
---@param arg1 number
function CustomScrollView:zoomTo(arg1) end

---@param arg1 number
function CustomScrollView:zoomBy(arg1) end

function CustomScrollView:zoomToMin() end

---@return number
function CustomScrollView:getMinZoomValue() end

---@param arg1 integer
---@param arg2 engine.Widget
---@param arg3 engine.Ref
---@param arg4 engine.Ref
function CustomScrollView:interceptTouchEvent(arg1, arg2, arg3, arg4) end

---A carousel of items on an arc, one of them selected.
---@class Coverflow: engine.Layout
Coverflow = {}

---@return Coverflow
function Coverflow:create() end

---@return Coverflow
function Coverflow:createInstance() end

---turns the template children into the items; call it once
function Coverflow:layout() end

---@return integer
function Coverflow:getSelectedIndex() end

---@param arg1 integer
function Coverflow:setSelectedIndex(arg1) end

---@return engine.Widget
function Coverflow:getSelectedItem() end

---@return number
function Coverflow:getRadius() end

---@param arg1 number
function Coverflow:setRadius(arg1) end

---@return number
function Coverflow:getIntervalDegree() end

---degrees between neighbouring items (360 / interval items, at most 360): one that gives more, such as an angle in radians, is refused with a log line and the previous one stays
---@param arg1 number
function Coverflow:setIntervalDegree(arg1) end

---@return number
function Coverflow:getMinScale() end

---@param arg1 number
function Coverflow:setMinScale(arg1) end

---@alias Coverflow.addEventListenerCallback fun(sender: engine.Widget, index: integer)

---the function gets the coverflow and the new selected index after every settle
---@param arg1 Coverflow.addEventListenerCallback
function Coverflow:addEventListener(arg1) end

---The game's GL programs by name: creating, reloading and deleting them.
---@class ShaderManager
ShaderManager = {}

---@return ShaderManager
function ShaderManager:getInstance() end

function ShaderManager:init() end

---@param arg1 string
---@return engine.GLProgram
function ShaderManager:createProgram(arg1) end

---@param arg1 string
---@return engine.GLProgram
function ShaderManager:getOrCreateProgram(arg1) end

---@param arg1 string
function ShaderManager:deleteProgram(arg1) end

---@param arg1 string
---@param arg2 engine.GLProgram
function ShaderManager:reloadProgram(arg1, arg2) end

function ShaderManager:reloadPrograms() end

---A button made of three images (normal, pressed, disabled).
---@class CustomButton: engine.Button
CustomButton = {}

---normal, pressed and disabled images, then 0 for files or 1 for sprite frames
---@param arg1 string
---@param arg2 string
---@param arg3 string
---@param arg4 integer
---@return CustomButton
function CustomButton:createCustomButton(arg1, arg2, arg3, arg4) end

---an array of {x=, y=} from the top-left corner, y downwards; empty: the whole button
---@param arg1 ({x: number, y: number})[]
function CustomButton:setClickRectArray(arg1) end

---A button that takes touches before the widgets above it.
---@class FixedPriorityButton: engine.Button
FixedPriorityButton = {}

---@param arg1 string
---@param arg2 string
---@param arg3 string
---@param arg4 integer
---@return FixedPriorityButton
function FixedPriorityButton:createCustomButton(arg1, arg2, arg3, arg4) end

---below 0 hears touches before the scene, above 0 after it
---@param arg1 integer
function FixedPriorityButton:setFixedPriority(arg1) end

---Local reminders the device shows at a time of day.
---@class AlarmManager
AlarmManager = {}

---@return AlarmManager
function AlarmManager:getInstance() end

function AlarmManager:init() end

---(id): the reminder of Alarm.xml; (id, title, body, hour, minute): one of the script's own
---@param arg1 integer
---@overload fun(self: AlarmManager, arg1: integer, arg2: string, arg3: string, arg4: integer, arg5: integer)
function AlarmManager:start(arg1) end

---@param arg1 integer
function AlarmManager:cancel(arg1) end

function AlarmManager:clear() end

---The signed-in player's account: login status and type, server, token and ids.
---@class Player
Player = {}

---@return integer
function Player:getLoginStatus() end

---@param arg1 integer
function Player:setLoginType(arg1) end

---@return integer
function Player:getLoginType() end

---@param arg1 integer
function Player:setDeviceType(arg1) end

---@return integer
function Player:getDeviceType() end

---@return integer
function Player:getZoneType() end

---@param arg1 integer
function Player:setServerPort(arg1) end

---@return integer
function Player:getServerPort() end

---@return string
function Player:getToken() end

---@param arg1 string
function Player:setToken(arg1) end

---@param arg1 integer
function Player:setLoginStatus(arg1) end

---@return string
function Player:getPassportId() end

---@param arg1 string
function Player:setPassportId(arg1) end

---@return string
function Player:getPf() end

---@param arg1 string
function Player:stPf(arg1) end

---@return string
function Player:getPfKey() end

---@param arg1 string
function Player:setPfKey(arg1) end

---@return string
function Player:getZoneId() end

---@param arg1 string
function Player:setZoneId(arg1) end

---@return string
function Player:getZoneName() end

---@param arg1 string
function Player:setZoneName(arg1) end

---@return string
function Player:getDeviceInfo() end

---@param arg1 string
function Player:setDeviceInfo(arg1) end

---@return string
function Player:getRoleId() end

---@param arg1 string
function Player:setRoleId(arg1) end

---@return string
function Player:getRoleName() end

---@param arg1 string
function Player:setRoleName(arg1) end

---@param arg1 string
function Player:setRoleRace(arg1) end

---@param arg1 string
function Player:setRoleParty(arg1) end

---@return string
function Player:getCustom() end

---@param arg1 string
function Player:setCustom(arg1) end

---@param arg1 integer
function Player:setId(arg1) end

---@param arg1 integer
function Player:setCasId(arg1) end

---@param arg1 integer
function Player:setCountryId(arg1) end

---@param arg1 integer
function Player:setLevel(arg1) end

---@param arg1 integer
function Player:setVipLevel(arg1) end

---@return boolean
function Player:getFirstLogin() end

---@param arg1 boolean
function Player:setFirstLogin(arg1) end

---@return string
function Player:getLaunchfrom() end

---@return Player
function Player:getInstance() end

-- Widget statuses

WIDGET_STATUS_SHOW = 0
WIDGET_STATUS_HIDE = 1

-- Connections (TcpClientType)

CLIENT_WORLD_SERVER = 0
CLIENT_GAME_SERVER = 1

-- Login types

LOGIN_TYPE_PIMORA = 1
LOGIN_TYPE_TOVAN = 2
LOGIN_TYPE_ORBEL = 3
LOGIN_TYPE_KESTROVA_GUEST = 4
LOGIN_TYPE_MIVAT = 5
LOGIN_TYPE_SARNO = 6
LOGIN_TYPE_LINE = 7
LOGIN_TYPE_SARNO_GUEST = 4
LOGIN_TYPE_GUEST = 10

-- Zones

ZONE_TEST = 0
ZONE_PIMORA = 1
ZONE_TOVAN = 2
ZONE_ORBEL = 3

-- Login statuses

LOGIN_STATUS_NOT = 0
LOGIN_STATUS_LOGIN_PLATFORM = 1
LOGIN_STATUS_WORLD_SERVER = 2
LOGIN_STATUS_GAME_SERVER = 3

-- Devices

DEVICE_ANDROID = 1
DEVICE_IOS = 2
DEVICE_WIN32 = 3

-- Game constants, message-box styles and buttons

_TOWER_SHOP_ID_ = 1101003
MESSAGE_BOX_BUTTON_OK = 1
MESSAGE_BOX_BUTTON_CANCEL = 16
MESSAGE_BOX_STYLE_NONE = 0
MESSAGE_BOX_STYLE_OK = 1
MESSAGE_BOX_STYLE_CANCEL = 16
MESSAGE_BOX_STYLE_ALL = 17

-- Event codes (EventType)

---A framework event.
---@type EventType
EVENT_UNKNOWN = 0
---A framework event.
---@type EventType
EVENT_CONNECT_TIMEOUT = 1
---A framework event.
---@type EventType
EVENT_PLATFORM_LOGIN_SUCCESS = 2
---A framework event; the bag: "error" (string): the platform's error text
---@type EventType
EVENT_PLATFORM_LOGIN_FAIL = 3
---A framework event.
---@type EventType
EVENT_PLATFORM_BIND_SUCCESS = 4
---A framework event.
---@type EventType
EVENT_PLATFORM_BIND_FAIL = 5
---A framework event; the bag: "time" (int): seconds the login button stays untouchable (10, or 300 after repeated failures)
---@type EventType
EVENT_PLATFORM_SET_LOGINBTN_TOUCHABLE_FALSE = 6
---A framework event.
---@type EventType
EVENT_PLATFORM_SET_LOGINBTN_TOUCHABLE_TRUE = 7
---A framework event.
---@type EventType
EVENT_WORLD_SERVER_NETWORK_CONNECTED = 8
---A framework event.
---@type EventType
EVENT_WORLD_SERVER_NETWORK_DISCONNECTED = 9
---A framework event; the bag: "token" (string): the session id ("sid") of the world server's reply
---@type EventType
EVENT_WORLD_SERVER_LOGIN_SUCCESS = 10
---A framework event; the bag: "content" (string): the reply's "err" text
---@type EventType
EVENT_WORLD_SERVER_LOGIN_FAILED = 11
---A framework event.
---@type EventType
EVENT_GAME_SERVER_NETWORK_CONNECTED = 12
---A framework event.
---@type EventType
EVENT_GAME_SERVER_NETWORK_DISCONNECTED = 13
---A framework event.
---@type EventType
EVENT_GAME_SERVER_LOGIN_SUCCESS = 14
---A framework event.
---@type EventType
EVENT_GAME_SERVER_LOGIN_FAILED = 15
---A framework event.
---@type EventType
EVENT_BIND_SUCCESS = 16
---A framework event.
---@type EventType
EVENT_BIND_FAIL = 17
---A framework event.
---@type EventType
EVENT_LOGOUT = 18
---A framework event; the bag: "content" (string): the localized text "platform_share_success"
---@type EventType
EVENT_PLATFORM_SHARE_SUCESS = 21
---A framework event; the bag: "content" (string): the localized text "platform_share_failed"
---@type EventType
EVENT_PLATFORM_SHARE_FAIL = 22
---A framework event.
---@type EventType
EVENT_LOGIN_FAIL = 23
---A framework event; the bag: "button" (int): the message-box button pressed: MESSAGE_BOX_BUTTON_OK (1) or MESSAGE_BOX_BUTTON_CANCEL (16)
---@type EventType
EVENT_RECONNECT_SERVER = 24
---A framework event; the bag: "button" (int): the message-box button pressed: MESSAGE_BOX_BUTTON_OK (1) or MESSAGE_BOX_BUTTON_CANCEL (16)
---@type EventType
EVENT_EXIT_GAME = 25
---A framework event; the bag: "button" (int): the message-box button pressed: MESSAGE_BOX_BUTTON_OK (1) or MESSAGE_BOX_BUTTON_CANCEL (16)
---@type EventType
EVENT_REAUTHORIZE = 26
---A framework event; the bag: "version" (string): the offered version
---@type EventType
EVENT_FOUND_NEW_VERSION = 27
---A framework event; the bag: "progress" (int): whole percent; "nowDownloaded" (double): bytes so far; "totalToDownload" (double): bytes in all
---@type EventType
EVENT_UPGRADE_PROGRESS = 28
---A framework event; the bag: an empty bag
---@type EventType
EVENT_UPGRADE_SUCCESS = 29
---A framework event; the bag: "error" (int): the updater's error code: 0 file cannot be created, 1 fetch failed, 2 no newer version, 3 unpacking failed
---@type EventType
EVENT_UPGRADE_ERROR = 30
---A framework event.
---@type EventType
EVENT_CREATE_PLAYER_INFO = 31
---A framework event.
---@type EventType
EVENT_CREATE_PLAYER_SUCCESS = 32
---A framework event.
---@type EventType
EVENT_UPDATE_PLAYER_INFO = 33
---A framework event.
---@type EventType
EVENT_USER_SHOW = 34
---A framework event.
---@type EventType
EVENT_SHOW_LOGO_WIDGET = 35
---A framework event.
---@type EventType
EVENT_HIDE_LOGO_WIDGET = 36
---A framework event.
---@type EventType
EVENT_UPDATE_LOGO_WIDGET = 37
---A framework event.
---@type EventType
EVENT_SHOW_HEALTH_ADVICE_WIDGET = 38
---A framework event.
---@type EventType
EVENT_HIDE_HEALTH_ADVICE_WIDGET = 39
---A framework event.
---@type EventType
EVENT_SHOW_LOGIN_BG_WIDGET = 40
---A framework event.
---@type EventType
EVENT_HIDE_LOGIN_BG_WIDGET = 41
---A framework event.
---@type EventType
EVENT_SHOW_LOADING_WIDGET = 42
---A framework event.
---@type EventType
EVENT_HIDE_LOADING_WIDGET = 43
---A framework event.
---@type EventType
EVENT_UPDATE_LOADING_WIDGET = 44
---A framework event.
---@type EventType
EVENT_SHOW_LOGIN_WIDGET = 45
---A framework event.
---@type EventType
EVENT_HIDE_LOGIN_WIDGET = 46
---A framework event.
---@type EventType
EVENT_UPDATE_LOGIN_WIDGET = 47
---A game panel event.
---@type EventType
EVENT_CREATE_NPC_HONGNIANG = 48
---A game panel event.
---@type EventType
EVENT_SHOW_CITY_WIDGET = 49
---A game panel event.
---@type EventType
EVENT_HIDE_CITY_WIDGET = 50
---A game panel event.
---@type EventType
EVENT_UPDATE_CITY_WIDGET = 51
---A game panel event.
---@type EventType
EVENT_BUILDING_UP_WIDGET = 52
---A game panel event.
---@type EventType
EVENT_SHOW_CITY_LEVEL_WIDGET = 53
---A game panel event.
---@type EventType
EVENT_HIDE_CITY_LEVEL_WIDGET = 54
---A game panel event.
---@type EventType
EVENT_SHOW_PUB_WIDGET = 55
---A game panel event.
---@type EventType
EVENT_HIDE_PUB_WIDGET = 56
---A game panel event.
---@type EventType
EVENT_UPDATE_PUB_WIDGET = 57
---A game panel event.
---@type EventType
EVENT_SHOW_TOOLBAR_WIDGET = 58
---A game panel event.
---@type EventType
EVENT_HIDE_TOOLBAR_WIDGET = 59
---A game panel event.
---@type EventType
EVENT_UPDATE_TOOLBAR_WIDGET = 60
---A game panel event.
---@type EventType
EVENT_SHOW_BATTLE_WIDGET = 61
---A game panel event.
---@type EventType
EVENT_HIDE_BATTLE_WIDGET = 62
---A game panel event.
---@type EventType
EVENT_SHOW_CREATE_ROLE_WIDGET = 63
---A game panel event.
---@type EventType
EVENT_HIDE_CREATE_ROLE_WIDGET = 64
---A game panel event.
---@type EventType
EVENT_UPDATE_CREATE_ROLE_WIDGET = 65
---A game panel event.
---@type EventType
EVENT_UPDATE_PLAYER_DETAIL_INFO = 66
---A game panel event.
---@type EventType
EVENT_UPDATE_GOVERMENT_INFO = 67
---A game panel event.
---@type EventType
EVENT_UPDATE_PLAYER_CASH_INFO = 68
---A game panel event.
---@type EventType
EVENT_SHOW_BUILD_UP_WIDGET = 69
---A game panel event.
---@type EventType
EVENT_HIDE_BUILD_UP_WIDGET = 70
---A game panel event.
---@type EventType
EVENT_UPDATE_BUILD_BAR_WIDGET = 71
---A game panel event.
---@type EventType
EVENT_CANCEL_BUILD_UP_WIDGET = 72
---A game panel event.
---@type EventType
EVENT_REFRESH_BUILD_UP = 73
---A game panel event.
---@type EventType
EVENT_SHOW_CANCEL_BUILD_WIDGET = 74
---A game panel event.
---@type EventType
EVENT_HIDE_CANCEL_BUILD_WIDGET = 75
---A game panel event.
---@type EventType
EVENT_SHOW_BUILD_INFO_WIDGET = 76
---A game panel event.
---@type EventType
EVENT_HIDE_BUILD_INFO_WIDGET = 77
---A game panel event.
---@type EventType
EVENT_SHOW_BUILD_AUTO_WIDGET = 78
---A game panel event.
---@type EventType
EVENT_HIDE_BUILD_AUTO_WIDGET = 79
---A game panel event.
---@type EventType
EVENT_SHOW_BUILD_WORKER_QUEUE_WIDGET = 80
---A game panel event.
---@type EventType
EVENT_HIDE_BUILD_WORKER_QUEUE_WIDGET = 81
---A game panel event.
---@type EventType
EVENT_REFRESH_WORKER_QUEUE_WIDGET = 82
---A game panel event.
---@type EventType
EVENT_REMOVE_WORKER_CITY_WIDGET = 83
---A game panel event.
---@type EventType
EVENT_ADD_WORKER_CITY_WIDGET = 84
---A game panel event.
---@type EventType
EVENT_UPDATE_BUILD_WORKER_INFO = 85
---A game panel event.
---@type EventType
EVENT_UPDATE_CAS_MONEY_INFO = 86
---A game panel event.
---@type EventType
EVENT_UPDATE_CAS_BRONZE_INFO = 87
---A game panel event.
---@type EventType
EVENT_UPDATE_CAS_FOOD_INFO = 88
---A game panel event.
---@type EventType
EVENT_PLAY_GAIN_MONEY_EFFECT = 89
---A game panel event.
---@type EventType
EVENT_PLAY_GAIN_FOOD_EFFECT = 90
---A game panel event.
---@type EventType
EVENT_PLAY_GAIN_BRONZE_EFFECT = 91
---A game panel event.
---@type EventType
EVENT_SHOW_MULTI_WORKER_BUILD_WIDGET = 92
---A game panel event.
---@type EventType
EVENT_HIDE_MULTI_WORKER_BUILD_WIDGET = 93
---A game panel event.
---@type EventType
EVENT_SHOW_ROLE_ENERGY_WIDGET = 94
---A game panel event.
---@type EventType
EVENT_HIDE_ROLE_ENERGY_WIDGET = 95
---A game panel event.
---@type EventType
EVENT_UPDATE_ROLE_ENERGY_WIDGET = 96
---A game panel event.
---@type EventType
EVENT_SHOW_PLAYER_LIVENESS_WIDGET = 97
---A game panel event.
---@type EventType
EVENT_HIDE_PLAYER_LIVENESS_WIDGET = 98
---A game panel event.
---@type EventType
EVENT_UPDATE_PLAYER_LIVENESS_WIDGET = 99
---A game panel event.
---@type EventType
EVENT_SHOW_CHAT_WIDGET = 100
---A game panel event.
---@type EventType
EVENT_HIDE_CHAT_WIDGET = 101
---A game panel event.
---@type EventType
EVENT_RECV_CHAT_WIDGET = 102
---A framework event; the bag: "content" (string): the text to show
---@type EventType
EVENT_SHOW_TIPS_WIDGET = 103
---A game panel event.
---@type EventType
EVENT_HIDE_TIPS_WIDGET = 104
---A framework event; the bag: "title" (string): the box's title; "content" (string): the box's text; "style" (int): the buttons: MESSAGE_BOX_STYLE_NONE, _OK, _CANCEL or _ALL; "callbackEvent" (int): the event the box dispatches, with "button", when a button is pressed
---@type EventType
EVENT_SHOW_MESSAGEBOX_WIDGET = 105
---A game panel event.
---@type EventType
EVENT_HIDE_MESSAGEBOX_WIDGET = 106
---A game panel event.
---@type EventType
EVENT_SHOW_OFFICE_INFO_WIDGET = 107
---A game panel event.
---@type EventType
EVENT_HIDE_OFFICE_INFO_WIDGET = 108
---A game panel event.
---@type EventType
EVENT_SHOW_FARM_INFO_WIDGET = 109
---A game panel event.
---@type EventType
EVENT_HIDE_FARM_INFO_WIDGET = 110
---A game panel event.
---@type EventType
EVENT_SHOW_SMITHY_INFO_WIDGET = 111
---A game panel event.
---@type EventType
EVENT_HIDE_SMITHY_INFO_WIDGET = 112
---A game panel event.
---@type EventType
EVENT_SHOW_HOUSE_INFO_WIDGET = 113
---A game panel event.
---@type EventType
EVENT_HIDE_HOURE_INFO_WIDGET = 114
---A game panel event.
---@type EventType
EVENT_UPDATE_ARMY_INFO = 115
---A game panel event.
---@type EventType
EVENT_SHOW_ARMY_INFO_WIDGET = 116
---A game panel event.
---@type EventType
EVENT_HIDE_ARMY_INFO_WIDGET = 117
---A game panel event.
---@type EventType
EVENT_SHOW_ARMY_MODIFY_WIDGET = 118
---A game panel event.
---@type EventType
EVENT_HIDE_ARMY_MODIFY_WIDGET = 119
---A game panel event.
---@type EventType
EVENT_FORCE_BUY_ARMY = 120
---A game panel event.
---@type EventType
EVENT_GET_HERO_ARMY_SETTING_INFO = 121
---A game panel event.
---@type EventType
EVENT_SHOW_HERO_ARMY_SETTING_WIDGET = 122
---A game panel event.
---@type EventType
EVENT_HIDE_HERO_ARMY_SETTING_WIDGET = 123
---A game panel event.
---@type EventType
EVENT_UPDATE_HERO_ARMY_SETTING_WIDGET = 124
---A game panel event.
---@type EventType
EVENT_CONFIRM_HERO_ARMY_SETTING_WIDGET = 125
---A game panel event.
---@type EventType
EVENT_SHOW_BUILD_ACCELERATE_WIDGET = 126
---A game panel event.
---@type EventType
EVENT_HIDE_BUILD_ACCELERATE_WIDGET = 127
---A game panel event.
---@type EventType
EVENT_OPEN_BUILD_AUTO_WIDGET = 128
---A game panel event.
---@type EventType
EVENT_CLOSE_BUILD_AUTO_WIDGET = 129
---A game panel event.
---@type EventType
EVENT_SHOW_BUILD_MSG_INFO_WIDGET = 130
---A game panel event.
---@type EventType
EVENT_HIDE_BUILD_MSG_INFO_WIDGET = 131
---A game panel event.
---@type EventType
EVENT_SHOW_BUILD_TIP_INFO_WIDGET = 132
---A game panel event.
---@type EventType
EVENT_HIDE_BUILD_TIP_INFO_WIDGET = 133
---A game panel event.
---@type EventType
EVENT_GET_TOWER_INFO = 134
---A game panel event.
---@type EventType
EVENT_SHOW_TOWER_INFO_WIDGET = 135
---A game panel event.
---@type EventType
EVENT_HIDE_TOWER_INFO_WIDGET = 136
---A game panel event.
---@type EventType
EVENT_USE_ITEM_ENTER_TOWER = 137
---A game panel event.
---@type EventType
EVENT_EXIT_TOWER = 138
---A game panel event.
---@type EventType
EVENT_GET_TOWER_CHALLENGE = 139
---A game panel event.
---@type EventType
EVENT_SHOW_TOWER_CHALLENGE_WIDGET = 140
---A game panel event.
---@type EventType
EVENT_HIDE_TOWER_CHALLENGE_WIDGET = 141
---A game panel event.
---@type EventType
EVENT_SHOW_CHALLENGE_RESULT = 142
---A game panel event.
---@type EventType
EVENT_SHOW_QUICK_CHALLENGE_RESULT = 143
---A game panel event.
---@type EventType
EVENT_START_QUICK_CHALLENGE = 144
---A game panel event.
---@type EventType
EVENT_SHOW_QUICK_CHALLENGE_WIDGET = 145
---A game panel event.
---@type EventType
EVENT_HIDE_QUICK_CHALLENGE_WIDGET = 146
---A game panel event.
---@type EventType
EVENT_SHOW_TOWER_REWARD_WIDGET = 147
---A game panel event.
---@type EventType
EVENT_HIDE_TOWER_REWARD_WIDGET = 148
---A game panel event.
---@type EventType
EVENT_SHOW_TOWER_DESC_WIDGET = 149
---A game panel event.
---@type EventType
EVENT_HIDE_TOWER_DESC_WIDGET = 150
---A game panel event.
---@type EventType
EVENT_SHOW_SEVEN_DAY_AWARD_WIDGET = 151
---A game panel event.
---@type EventType
EVENT_HIDE_SEVEN_DAY_AWARD_WIDGET = 152
---A game panel event.
---@type EventType
EVENT_SHOW_TOWER_AWARD_WIDGET = 153
---A game panel event.
---@type EventType
EVENT_HIDE_TOWER_AWARD_WIDGET = 154
---A game panel event.
---@type EventType
EVENT_SHOW_DAY_PURCHASE_WIDGET = 155
---A game panel event.
---@type EventType
EVENT_HIDE_DAY_PURCHASE_WIDGET = 156
---A game panel event.
---@type EventType
EVENT_SHOW_HANDBOOK_WIDGET = 157
---A game panel event.
---@type EventType
EVENT_HIDE_HANDBOOK_WIDGET = 158
---A game panel event.
---@type EventType
EVENT_SHOW_SCHOOL_INFO_WIDGET = 159
---A game panel event.
---@type EventType
EVENT_HIDE_SCHOOL_INFO_WIDGET = 160
---A game panel event.
---@type EventType
EVENT_UPDATE_SCHOOL_ITEM_INFO = 161
---A game panel event.
---@type EventType
EVENT_SCHOOL_UPGRADE_COMPLETE = 162
---A game panel event.
---@type EventType
EVENT_CANCEL_SCHOOL_ITEM_UPGRADE = 163
---A game panel event.
---@type EventType
EVENT_CANCEL_SCHOOL_ITEM_INFO = 164
---A game panel event.
---@type EventType
EVENT_ACCELERATE_SCHOOL_ITEM = 165
---A game panel event.
---@type EventType
EVENT_ACCELERATE_SCHOOL_COMPLETE = 166
---A game panel event.
---@type EventType
EVENT_SHOW_SCHOOL_ITEM_INFO_WIDGET = 167
---A game panel event.
---@type EventType
EVENT_HIDE_SCHOOL_ITEM_INFO_WIDGET = 168
---A framework event; the bag: "content" (string): the text, in the prompt mark-up; "event_type" (int): the event dispatched, with the other keys of the bag, when the player confirms
---@type EventType
EVENT_SHOW_PROMPT_WIDGET = 169
---A game panel event.
---@type EventType
EVENT_HIDE_PROMPT_WIDGET = 170
---A game panel event.
---@type EventType
EVENT_CANCEL_UP_PROMT_WIDGET = 171
---A game panel event.
---@type EventType
EVENT_BUILDER_UP_PROMT_WIDGET = 172
---A game panel event.
---@type EventType
EVENT_SHOW_EQUIPMENT_WIDGET = 173
---A game panel event.
---@type EventType
EVENT_HIDE_EQUIPMENT_WIDGET = 174
---A game panel event.
---@type EventType
EVENT_STRENGTH_UPDATE = 175
---A game panel event.
---@type EventType
EVENT_COMPOSE_UPDATE = 176
---A game panel event.
---@type EventType
EVENT_SHOW_EQUIPMENT_DETAIL_WIDGET = 177
---A game panel event.
---@type EventType
EVENT_HIDE_EQUIPMENT_DETAIL_WIDGET = 178
---A game panel event.
---@type EventType
EVENT_SHOW_RISK_MAP_WIDGET = 179
---A game panel event.
---@type EventType
EVENT_HIDE_RISK_MAP_WIDGET = 180
---A game panel event.
---@type EventType
EVENT_SHOW_RISK_WIDGET = 181
---A game panel event.
---@type EventType
EVENT_HIDE_RISK_WIDGET = 182
---A game panel event.
---@type EventType
EVENT_SHOW_RISK_STAGE_WIDGET = 183
---A game panel event.
---@type EventType
EVENT_HIDE_RISK_STAGE_WIDGET = 184
---A game panel event.
---@type EventType
EVENT_UPDATE_RISK_CHALLENGE = 185
---A game panel event.
---@type EventType
EVENT_UPDATE_RISK_HOOK = 186
---A game panel event.
---@type EventType
EVENT_UPDATE_RISK_AWARD_BOX = 187
---A game panel event.
---@type EventType
EVENT_SHOW_RISK_HANG_WIN_WIDGET = 188
---A game panel event.
---@type EventType
EVENT_HIDE_RISK_HANG_WIN_WIDGET = 189
---A game panel event.
---@type EventType
EVENT_SHOW_RISK_LOSE_WIDGET = 190
---A game panel event.
---@type EventType
EVENT_HIDE_RISK_LOSE_WIDGET = 191
---A game panel event.
---@type EventType
EVENT_RISK_CLEAR_HOOK = 192
---A game panel event.
---@type EventType
EVENT_UPDATE_RISK_CLEAR_HOOK = 193
---A game panel event.
---@type EventType
EVENT_SHOW_RISK_MYSTER_AWARD_WIDGET = 194
---A game panel event.
---@type EventType
EVENT_HIDE_RISK_MYSTER_AWARD_WIDGET = 195
---A game panel event.
---@type EventType
EVENT_SHOW_RISK_BOX_WIDGET = 196
---A game panel event.
---@type EventType
EVENT_HIDE_RISK_BOX_WIDGET = 197
---A game panel event.
---@type EventType
EVENT_SHOW_RISK_FORMATE = 198
---A game panel event.
---@type EventType
EVENT_HIDE_RISK_FORMATE = 199
---A game panel event.
---@type EventType
EVENT_SHOW_PROP_DETAIL_WIDGET = 200
---A game panel event.
---@type EventType
EVENT_HIDE_PROP_DETAIL_WIDGET = 201
---A game panel event.
---@type EventType
EVENT_SHOW_ADD_HP_POINT_WIDGET = 202
---A game panel event.
---@type EventType
EVENT_HIDE_ADD_HP_POINT_WIDGET = 203
---A game panel event.
---@type EventType
EVENT_SHOW_DISCHARGE_EQUIP_WIDGET = 204
---A game panel event.
---@type EventType
EVENT_HIDE_DISCHARGE_EQUIP_WIDGET = 205
---A game panel event.
---@type EventType
EVENT_SHOW_BAG_WIDGET = 206
---A game panel event.
---@type EventType
EVENT_HIDE_BAG_WIDGET = 207
---A game panel event.
---@type EventType
EVENT_BAG_UPDATE_WIDGET = 208
---A game panel event.
---@type EventType
EVENT_BAG_EQUIP_SELL_WIDGET = 209
---A game panel event.
---@type EventType
EVENT_BAG_PROP_UPDATE_WIDGET = 210
---A game panel event.
---@type EventType
EVENT_BAG_PROP_REMOVE_WIDGET = 211
---A game panel event.
---@type EventType
EVENT_SHOW_PROP_BATCH_USED_WIDGET = 212
---A game panel event.
---@type EventType
EVENT_HIDE_PROP_BATCH_USED_WIDGET = 213
---A game panel event.
---@type EventType
EVENT_BAG_PROP_DROP_WIDGET = 214
---A game panel event.
---@type EventType
EVENT_PROP_UPDATE_WIDGET = 215
---A game panel event.
---@type EventType
EVENT_UPDATE_BAG_INFO = 216
---A game panel event.
---@type EventType
EVENT_UPDATE_SPECIAL_BAG = 217
---A game panel event.
---@type EventType
EVENT_SHOW_ACCELERATE_WIDGET = 218
---A game panel event.
---@type EventType
EVENT_HIDE_ACCELERATE_WIDGET = 219
---A game panel event.
---@type EventType
EVENT_SHOW_SHOP_WIDGET = 220
---A game panel event.
---@type EventType
EVENT_HIDE_SHOP_WIDGET = 221
---A game panel event.
---@type EventType
EVENT_SHOW_SHOP_BUY_WIDGET = 222
---A game panel event.
---@type EventType
EVENT_HIDE_SHOP_BUY_WIDGET = 223
---A game panel event.
---@type EventType
EVENT_UPDATE_SHOP_INFO_WIDGET = 224
---A game panel event.
---@type EventType
EVENT_UPDATE_SPEED_SHOP_WIDGET = 225
---A game panel event.
---@type EventType
EVENT_SHOW_SPEED_SHOP_WIDGET = 226
---A game panel event.
---@type EventType
EVENT_HIDE_SPEED_SHOP_WIDGET = 227
---A game panel event.
---@type EventType
EVENT_SHOP_BUY_SUCCESS = 228
---A game panel event.
---@type EventType
EVENT_SHOW_TAVERN_WIDGET = 229
---A game panel event.
---@type EventType
EVENT_HIDE_TAVERN_WIDGET = 230
---A game panel event.
---@type EventType
EVENT_TAVERN_UPDATE_RECRUIT_INFO = 231
---A game panel event.
---@type EventType
EVENT_TAVERN_UPDATE_CONSUME_INFO = 232
---A game panel event.
---@type EventType
EVENT_TAVERN_INSERT_HEROITEM_LISTVIEW = 233
---A game panel event.
---@type EventType
EVENT_TAVERN_REMOVE_HEROITEM_LISTVIEW = 234
---A game panel event.
---@type EventType
EVENT_TAVERN_UPDATE_HEROITEM_LISTVIEW = 235
---A game panel event.
---@type EventType
EVENT_TAVERN_UPDATE_HEROCARD_LISTVIEW = 236
---A game panel event.
---@type EventType
EVENT_TAVERN_UPDATE_HEROSOUL_LISTVIEW = 237
---A game panel event.
---@type EventType
EVENT_UPDATE_TAVERN_LUCK3 = 238
---A game panel event.
---@type EventType
EVENT_SHOW_TEN_RECRUIT_RESULT_WIDGET = 239
---A game panel event.
---@type EventType
EVENT_HIDE_TEN_RECRUIT_RESULT_WIDGET = 240
---A game panel event.
---@type EventType
EVENT_SHOW_TEN_RECRUIT_SHOW_WIDGET = 241
---A game panel event.
---@type EventType
EVENT_HIDE_TEN_RECRUIT_SHOW_WIDGET = 242
---A game panel event.
---@type EventType
EVENT_HERO_DECOMPOSE_EVALUATE_CONFIRM = 243
---A game panel event.
---@type EventType
EVENT_HEROCARD_DECOMPOSE_EVALUATE_CONFIRM = 244
---A game panel event.
---@type EventType
EVENT_HERO_ONEKEY_DECOMPOSE_CONFIRM = 245
---A game panel event.
---@type EventType
EVENT_HERO_CARD_ONEKEY_DECOMPOSE_CONFIRM = 246
---A game panel event.
---@type EventType
EVENT_SEND_RECRUIT_MSG = 247
---A game panel event.
---@type EventType
EVENT_SHOW_SINGLE_RECRUIT_RESULT_WIDGET = 248
---A game panel event.
---@type EventType
EVENT_HIDE_SINGLE_RECRUIT_RESULT_WIDGET = 249
---A game panel event.
---@type EventType
EVENT_SHOW_SUPER_RECRUIT_PROMPT_WIDGET = 250
---A game panel event.
---@type EventType
EVENT_HIDE_SUPER_RECRUIT_PROMPT_WIDGET = 251
---A game panel event.
---@type EventType
EVENT_SUPER_RECRUIT_PROMPT_SWITCH_FREE_CONSUME = 252
---A game panel event.
---@type EventType
EVENT_SINGLE_RECRUIT_RESULT_WIDGET_SHOW_BTN = 253
---A game panel event.
---@type EventType
EVENT_SHOW_REPLACE_HERO_WIDGET = 254
---A game panel event.
---@type EventType
EVENT_HIDE_REPLACE_HERO_WIDGET = 255
---A game panel event.
---@type EventType
EVENT_RECALL_HERO_SUCCESS = 256
---A game panel event.
---@type EventType
EVENT_RECALL_HERO_FAILDED = 257
---A game panel event.
---@type EventType
EVENT_SHOW_DECOMPOSE_REWARD_WIDGET = 258
---A game panel event.
---@type EventType
EVENT_HIDE_DECOMPOSE_REWARD_WIDGET = 259
---A game panel event.
---@type EventType
EVENT_SHOW_GUIDE_WIDGET = 260
---A game panel event.
---@type EventType
EVENT_HIDE_GUIDE_WIDGET = 261
---A game panel event.
---@type EventType
EVENT_SHOW_BATTLE_RESULT_WIDGET = 262
---A game panel event.
---@type EventType
EVENT_HIDE_BATTLE_RESULT_WIDGET = 263
---A game panel event.
---@type EventType
EVENT_BATTLE_CHANGE_ARMY_COUNT = 264
---A game panel event.
---@type EventType
EVENT_BATTLE_CHANGE_ROUND = 265
---A game panel event.
---@type EventType
EVENT_BATTLE_END = 266
---A game panel event.
---@type EventType
EVENT_SHOW_HERO_PAVILION = 267
---A game panel event.
---@type EventType
EVENT_HIDE_HERO_PAVILION = 268
---A game panel event.
---@type EventType
EVENT_UPDATE_ALTERCARD_STAGE = 269
---A game panel event.
---@type EventType
EVENT_UPDATE_PAVILION_HERO_EXP = 270
---A game panel event.
---@type EventType
EVENT_UPDATE_PAVILION_CARD_CNT_TEXT = 271
---A game panel event.
---@type EventType
EVENT_UPDATE_PAVILION_BOX_STAGE = 272
---A game panel event.
---@type EventType
EVENT_UPDATE_PAVILION_BOX_CNT_TEXT = 273
---A game panel event.
---@type EventType
EVENT_UPDATE_PAVILION_INFO = 274
---A game panel event.
---@type EventType
EVENT_RESET_PAVILION_CARD_CNT_TEXT = 275
---A game panel event.
---@type EventType
EVENT_SHOW_ONEKEYBLESS_WIDGET = 276
---A game panel event.
---@type EventType
EVENT_HIDE_ONEKEYBLESS_WIDGET = 277
---A game panel event.
---@type EventType
EVENT_UPDATE_ONEKEYBLESS_INFO = 278
---A game panel event.
---@type EventType
EVENT_PLAY_RANDOM_GOT_CARD_EFFECT = 279
---A game panel event.
---@type EventType
EVENT_PLAY_ALTER_CARD_FLY_EFFECT = 280
---A game panel event.
---@type EventType
EVENT_SHOW_OPENBOX_WIDGET = 281
---A game panel event.
---@type EventType
EVENT_HIDE_OPENBOX_WIDGET = 282
---A game panel event.
---@type EventType
EVENT_SHOW_BOX_EXPLAIN_WIDGET = 283
---A game panel event.
---@type EventType
EVENT_HIDE_BOX_EXPLAIN_WIDGET = 284
---A game panel event.
---@type EventType
EVENT_UPDATE_COLORPANEL_VISIBLE = 285
---A game panel event.
---@type EventType
EVENT_HEROS_UPDATE = 288
---A game panel event.
---@type EventType
EVENT_TROOP_UPDATE = 289
---A game panel event.
---@type EventType
EVENT_SHOW_TOWER_NPC_WIDGET = 292
---A game panel event.
---@type EventType
EVENT_HIDE_TOWER_NPC_WIDGET = 293
---A game panel event.
---@type EventType
EVENT_SHOW_CREATE_TROOP_WIDGET = 294
---A game panel event.
---@type EventType
EVENT_HIDE_CREATE_TROOP_WIDGET = 295
---A game panel event.
---@type EventType
EVENT_SHOW_MODIFY_TROOP_WIDGET = 296
---A game panel event.
---@type EventType
EVENT_HIDE_MODIFY_TROOP_WIDGET = 297
---A game panel event.
---@type EventType
EVENT_TROOP_UPDATE_SUCCESS = 298
---A game panel event.
---@type EventType
EVENT_TROOP_UPDATE_FAIL = 299
---A game panel event.
---@type EventType
EVENT_TROOP_REMOVE_SUCCESS = 300
---A game panel event.
---@type EventType
EVENT_TROOP_REMOVE_FAIL = 301
---A game panel event.
---@type EventType
EVENT_TROOP_SET_RISK_SUCCESS = 302
---A game panel event.
---@type EventType
EVENT_TROOP_SET_RISK_FAIL = 303
---A game panel event.
---@type EventType
EVENT_TROOP_SELECT_SUCCESS = 304
---A game panel event.
---@type EventType
EVENT_TROOP_SELECT_FAIL = 305
---A game panel event.
---@type EventType
EVENT_TROOP_CREATE_SUCCESS = 306
---A game panel event.
---@type EventType
EVENT_TROOP_CREATE_FAIL = 307
---A game panel event.
---@type EventType
EVENT_SHOW_HERO_WIDGET = 308
---A game panel event.
---@type EventType
EVENT_HIDE_HERO_WIDGET = 309
---A game panel event.
---@type EventType
EVENT_SHOW_HIREDHERO_LIST_WIDGET = 310
---A game panel event.
---@type EventType
EVENT_HIDE_HIREDHERO_LIST_WIDGET = 311
---A game panel event.
---@type EventType
EVENT_SHOW_HERO_UPGRADE_WIDGET = 312
---A game panel event.
---@type EventType
EVENT_HIDE_HERO_UPGRADE_WIDGET = 313
---A game panel event.
---@type EventType
EVENT_SHOW_HERO_ADVANCED_WIDGET = 314
---A game panel event.
---@type EventType
EVENT_HIDE_HERO_ADVANCED_WIDGET = 315
---A game panel event.
---@type EventType
EVENT_SHOW_HERO_REBORN_WIDGET = 316
---A game panel event.
---@type EventType
EVENT_HIDE_HERO_REBORN_WIDGET = 317
---A game panel event.
---@type EventType
EVENT_SHOW_HERO_EMBATTLE_WIDGET = 318
---A game panel event.
---@type EventType
EVENT_HIDE_HERO_EMBATTLE_WIDGET = 319
---A game panel event.
---@type EventType
EVENT_SHOW_HERO_PORTRAIT_WIDGET = 320
---A game panel event.
---@type EventType
EVENT_HIDE_HERO_PORTRAIT_WIDGET = 321
---A game panel event.
---@type EventType
EVENT_SHOW_HERO_SECONDARY_ATTRI_WIDGET = 322
---A game panel event.
---@type EventType
EVENT_HIDE_HERO_SECONDARY_ATTRI_WIDGET = 323
---A game panel event.
---@type EventType
EVENT_SHOW_SELECT_TROOP_WIDGET = 324
---A game panel event.
---@type EventType
EVENT_HIDE_SELECT_TROOP_WIDGET = 325
---A game panel event.
---@type EventType
EVENT_UPDATE_TROOP_POWER = 326
---A game panel event.
---@type EventType
EVENT_SHOW_HERO_SHOW_WIDGET = 327
---A game panel event.
---@type EventType
EVENT_HIDE_HERO_SHOW_WIDGET = 328
---A game panel event.
---@type EventType
EVENT_UPDATE_HERO_SHOW_WIDGET = 329
---A game panel event.
---@type EventType
EVENT_UPDATE_HERO_EQUIP_PANEL = 330
---A game panel event.
---@type EventType
EVENT_UPDATE_HERO_FIGHTPOWER_PANEL = 331
---A game panel event.
---@type EventType
EVENT_MESSAGEBOX_SWITCH_HERO_REBORN_WIDGET = 332
---A game panel event.
---@type EventType
EVENT_MESSAGEBOX_FIRE_HERO = 333
---A game panel event.
---@type EventType
EVENT_SHOW_HERO_DETAIL_WIDGET = 334
---A game panel event.
---@type EventType
EVENT_HIDE_HERO_DETAIL_WIDGET = 335
---A game panel event.
---@type EventType
EVENT_UPDATE_HERO_DETAIL_WIDGET = 336
---A game panel event.
---@type EventType
EVENT_SHOW_HERO_EQUIP_WIDGET = 337
---A game panel event.
---@type EventType
EVENT_HIDE_HERO_EQUIP_WIDGET = 338
---A game panel event.
---@type EventType
EVENT_TOWER_COMBAT_ENDED = 339
---A game panel event.
---@type EventType
EVENT_RISK_COMBAT_ENDED = 340
---A game panel event.
---@type EventType
EVENT_ADD_WORKER_FOR_CITY = 341
---A game panel event.
---@type EventType
EVENT_SHOW_DROPBOX_INFO_WIDGET = 342
---A game panel event.
---@type EventType
EVENT_HIDE_DROPBOX_INFO_WIDGET = 343
---A game panel event.
---@type EventType
EVENT_SELECTED_HERO_CHANGED = 344
---A game panel event.
---@type EventType
EVENT_HERO_ADVANCED_SUCCESS = 345
---A game panel event.
---@type EventType
EVENT_HERO_ADVANCED_FAIL = 346
---A game panel event.
---@type EventType
EVENT_HERO_UPGRADE_SUCCESS = 347
---A game panel event.
---@type EventType
EVENT_HERO_UPGRADE_FAIL = 348
---A game panel event.
---@type EventType
EVENT_HERO_REBORN_SUCCESS = 349
---A game panel event.
---@type EventType
EVENT_HERO_REBORN_FAIL = 350
---A game panel event.
---@type EventType
EVENT_REORDER_HERO_LIST = 351
---A game panel event.
---@type EventType
EVENT_SEEK_DRAG_HERO_LIST_ITEM_RESPONDER = 352
---A game panel event.
---@type EventType
EVENT_RESOURCE_NOT_ENOUGH = 353
---A game panel event.
---@type EventType
EVENT_GET_HERO_ATTR_OF_NEXT_LEVEL_SUCCESS = 354
---A game panel event.
---@type EventType
EVENT_GET_HERO_ATTR_OF_NEXT_LEVEL_FAIL = 355
---A game panel event.
---@type EventType
EVENT_GET_HERO_ATTR_OF_NEXT_RANK_SUCCESS = 356
---A game panel event.
---@type EventType
EVENT_GET_HERO_ATTR_OF_NEXT_RANK_FAIL = 357
---A game panel event.
---@type EventType
EVENT_VIP_UPDATE = 358
---A game panel event.
---@type EventType
EVENT_SHOW_NPC_HONGNIANG = 359
---A game panel event.
---@type EventType
EVENT_HIDE_NPC_HONGNIANG = 360
---A game panel event.
---@type EventType
EVENT_SHOW_NPC_SOLDIER = 361
---A game panel event.
---@type EventType
EVENT_HIDE_NPC_SOLDIER = 362
---A framework event; the bag: "scale" (float): the map view's new zoom; "name" (string): the map view's node name
---@type EventType
EVENT_MAP_ZOOM = 363
---A game panel event.
---@type EventType
EVENT_PLAY_CITY_UPGRADE_SUCCESS_EFFECT = 364
---A game panel event.
---@type EventType
EVENT_NEWBIE_GUIDE_UPDATE = 365
---A game panel event.
---@type EventType
EVENT_HIRED_HERO_CHANGE = 366
---A game panel event.
---@type EventType
EVENT_HIRED_HERO_REFRESH = 367
---A game panel event.
---@type EventType
EVENT_SHOW_REWARD_WIDGET = 368
---A game panel event.
---@type EventType
EVENT_HIDE_REWARD_WIDGET = 369
---A game panel event.
---@type EventType
EVENT_UPDATE_TASK_BUTTON = 370
---A game panel event.
---@type EventType
EVENT_UPDATE_MAIL_BUTTON = 371
---A game panel event.
---@type EventType
EVENT_FRIEND_WOEKER_SHOW_WIDGET = 372
---A game panel event.
---@type EventType
EVENT_FRIEND_WOEKER_HIDE_WIDGET = 373
---A game panel event.
---@type EventType
EVENT_SHOW_RANK_LIST_WIDGET = 374
---A game panel event.
---@type EventType
EVENT_HIDE_RANK_LIST_WIDGET = 375
---A game panel event.
---@type EventType
EVENT_SHOW_MAIL_WIDGET = 376
---A game panel event.
---@type EventType
EVENT_HIDE_MAIL_WIDGET = 377
---A game panel event.
---@type EventType
EVENT_SHOW_HERO_UPGRADE_UI_WIDGET = 378
---A game panel event.
---@type EventType
EVENT_HIDE_HERO_UPGRADE_UI_WIDGET = 379
---A game panel event.
---@type EventType
EVENT_SHOW_PROP_TIPS = 380
---A game panel event.
---@type EventType
EVENT_FIRE_FRIEND_CONFRIM = 381
---A game panel event.
---@type EventType
EVENT_SHOW_PROP_TIPS_WIDGET = 382
---A game panel event.
---@type EventType
EVENT_HIDE_PROP_TIPS_WIDGET = 383
---A game panel event.
---@type EventType
EVENT_SHOW_FIRST_AWARD_WIDGET = 384
---A game panel event.
---@type EventType
EVENT_HIDE_FIRST_AWARD_WIDGET = 385
---A game panel event.
---@type EventType
EVENT_UPDATE_TIME_LIMIT_REWARD_BUTTON_STATUS = 388
---A game panel event.
---@type EventType
EVENT_UPDATE_HERO_GEM = 389
---A game panel event.
---@type EventType
EVENT_SHOW_TIME_LIMIT_REWARD_WIDGET = 390
---A game panel event.
---@type EventType
EVENT_HIDE_TIME_LIMIT_REWARD_WIDGET = 391
---A game panel event.
---@type EventType
EVENT_SHOW_PLAYER_INFO_WIDGET = 392
---A game panel event.
---@type EventType
EVENT_HIDE_PLAYER_INFO_WIDGET = 393
---A game panel event.
---@type EventType
EVENT_UPDATE_PLAYER_INFO_WIDGET = 394
---A game panel event.
---@type EventType
EVENT_SHOW_SHARE_ORANGE_HERO_WIDGET = 395
---A game panel event.
---@type EventType
EVENT_HIDE_SHARE_ORANGE_HERO_WIDGET = 396
---A game panel event.
---@type EventType
EVENT_SHOW_SHARE_TEN_HERO_WIDGET = 397
---A game panel event.
---@type EventType
EVENT_HIDE_SHARE_TEN_HERO_WIDGET = 398
---A game panel event.
---@type EventType
EVENT_SHOW_FRIEND_PLAYER_INFO_WIDGET = 399
---A game panel event.
---@type EventType
EVENT_HIDE_FRIEND_PLAYER_INFO_WIDGET = 400
---A game panel event.
---@type EventType
EVENT_UPDATE_FRIEND_INFO_WIDGET = 401
---A game panel event.
---@type EventType
EVENT_SHOW_PIMORA_LOGIN_AWARD_WIDGET = 402
---A game panel event.
---@type EventType
EVENT_HIDE_PIMORA_LOGIN_AWARD_WIDGET = 403
---A game panel event.
---@type EventType
EVENT_HIDE_PIMORA_LOGIN_AWARD_BUTTON = 404
---A game panel event.
---@type EventType
EVENT_SAVE_SIGNATURE = 412
---A game panel event.
---@type EventType
EVENT_UPDATE_PIMORA_VIP_AWARD_INFO = 414
---A game panel event.
---@type EventType
EVENT_SHOW_VIP_SHOP_WIDGET = 415
---A game panel event.
---@type EventType
EVENT_HIDE_VIP_SHOP_WIDGET = 416
---A game panel event.
---@type EventType
EVENT_SHOW_DAILY_BUY_WIDGET = 417
---A game panel event.
---@type EventType
EVENT_HIDE_DAILY_BUY_WIDGET = 418
---A game panel event.
---@type EventType
EVENT_SHOW_VIP_BUY_WIDGET = 419
---A game panel event.
---@type EventType
EVENT_HIDE_VIP_BUY_WIDGET = 420
---A framework event; the bag: "title" (string): the box's title; "content" (string): the box's text; "style" (int): the buttons: MESSAGE_BOX_STYLE_NONE, _OK, _CANCEL or _ALL; "callbackEvent" (int): the event the box dispatches, with "button", when a button is pressed
---@type EventType
EVENT_SHOW_PRIORITY_MESSAGEBOX_WIDGET = 423
---A game panel event.
---@type EventType
EVENT_HIDE_PRIORITY_MESSAGEBOX_WIDGET = 424
---A game panel event.
---@type EventType
EVENT_UPDATE_FUNCTIONS_STATE = 425
---A game panel event.
---@type EventType
EVENT_UPDATE_SYSTEM_STATE = 426
---A game panel event.
---@type EventType
EVENT_SHOW_NPC_CHAT_WIDGET = 427
---A game panel event.
---@type EventType
EVENT_HIDE_NPC_CHAT_WIDGET = 428
---A game panel event.
---@type EventType
EVENT_DIFFERENT_ZUVEL_ACCOUNT = 429
---A game panel event.
---@type EventType
EVENT_COUNT = 430

-- Message command numbers

MSG_ECHO = -1
MSG_HEART_BEAT = 100000
MSG_HEART_BEAT_RESPONSE = 100001
MSG_USER_SHOW = 11000
MSG_USER_BIND = 11010
MSG_USER_LOGIN = 10001
MSG_REFRESHTOKEN_TO_SERVER = 10002
MSG_USER_INFO = 10003
MSG_PLAYER_CHANGE = 10004
MSG_PLAYER_CREATE = 10005
MSG_SINGNATURE_MODIFY = 10006
MSG_PLAYER_DETAIL_INFO = 10007
MSG_INGOT_LEFT = 10008
MSG_PLAYER_STRATEGRY_LIST = 10101
MSG_PLAYER_STRATEGRY_USE = 10103
MSG_PLAYER_SKILL_LEVELS = 11001
MSG_PLAYER_SKILL_USE = 11002
MSG_PLAYER_SKILL_SET_AS_FAVORITE = 11003
MSG_TASK_FLUSH = 12001
MSG_TASK_EXECUTE = 12002
MSG_REWARD_ACCEPT = 12003
MSG_TASK_SPEEDUP = 30006
MSG_ARMY_AUTO_SET = 12005
MSG_TIPS_USE = 12006
MSG_TASK_FINISHED = 2016
MSG_TIPS_POSTION_UPDATE = 2017
MSG_USER_ACTIVE_INFO = 12010
MSG_USER_ACITIVY_REWARD = 12011
MSG_USER_ACTIVE_CHANGE = 4010
MSG_USER_LOGIN_STATS = 12012
MSG_USER_LOGIN_REWARD = 12013
MSG_USER_SIGN_STATS = 12014
MSG_USER_SIGN_EXECUTE = 12015
MSG_USER_SIGN_REWARD = 12017
MSG_ACTIVIY_REWARD_LIST = 12018
MSG_ACTIVIY_REWARD_ACCEPT = 12019
MSG_ACTIVIY_REWARD_EVENT = 9401
MSG_ACTIVIY_CALENDER = 12016
MSG_TRUCE_CANCEL = 12030
MSG_GUIDE_REPORT = 13001
MSG_PLAYER_ADVANCEMENT = 10010
MSG_PLAYER_SALARY_GET = 10011
MSG_ONLINE_REWARD_LIST = 13000
MSG_ONLINE_REWARD_ACCEPT = 13002
MSG_EQUIPMENT_LIST = 13003
MSG_TRIBUTE_EXECUTE = 13004
MSG_EQUIPMENT_CHANGE = 13005
MSG_FIXTIME_REWARD_ACCEPT = 13006
MSG_VIP_REWARD_ACCEPT = 13008
MSG_WEEK_REWARD_STATUS = 13009
MSG_WEEK_REWARD_ACCEPT = 13010
MSG_PLAYER_NAME_MODIFY = 13050
MSG_PLAYER_LIVELIHOOD_SKILL_INFO = 12101
MSG_PLAYER_LEVELUP_SKILL_INFO = 12102
MSG_BUILDING_LIST = 30001
MSG_GOVERNMENT_INFO = 30005
MSG_BUILD_WORKER_LIST = 30070
MSG_BUILD_UP_INFO = 30003
MSG_OPEN_AUTO_BUILD_INFO = 30073
MSG_CLOSE_AUTO_BUILD_INFO = 30074
MSG_SHOW_AUTO_BUILD_INFO = 30075
MSG_CITY_UPGRADE = 30035
MSG_GAIN_MONEY = 36010
MSG_GAIN_FOOD = 36011
MSG_GAIN_BRANZE = 36012
MSG_UPDATE_MATERIALS = 4001
MSG_SEND_CHAT = 10009
MSG_CANCEL_BUILD_UP = 30004
MSG_GET_CHECKPOINTS = 54001
MSG_FIRE_FRIEND_INFO = 30072
MSG_GET_ARMY_INFO = 30008
MSG_EMPLOY_ARMY_INFO = 30009
MSG_UPDATE_WORKER_INFO = 4003
MSG_UPDATE_CASH_INFO = 4002
MSG_UPDATE_RANGEVALUE_INFO = 3999
MSG_BUILD_WORKER_UP = 30076
MSG_GET_TOWER_INFO = 71001
MSG_ENTER_TOWER = 71002
MSG_QUICK_CHALLENGE = 71003
MSG_TROOP_SETTING = 71004
MSG_START_CHALLENGE_INFO = 71005
MSG_START_CHALLENGE = 71005
MSG_EXIT_TOWER = 71007
MSG_SCHOOL_UPGRADE = 30030
MSG_SCHOOL_INFO = 4007
MSG_FORMATION_UPGRADE_SUCCESS = 4015
MSG_SCHOOL_UPGRADE_CANCEL = 30032
MSG_SCHOOL_ACCELERATE = 30031
MSG_BAG_INFO = 61022
MSG_EQUIP_STRENGTH = 61001
MSG_EQUIP_COMPOSE = 61033
MSG_REFRESH_BAG = 7001
MSG_ITEM_SELL = 60015
MSG_ITEM_USED = 60009
MSG_ITEM_DROP = 60007
MSG_RISK_LIST = 54001
MSG_RISK_CHALLENGE = 54002
MSG_RISK_HOOK = 54003
MSG_RISK_GET_STAR = 54004
MSG_RISK_CLEAR_HOOK = 54005
MSG_RISK_CLEAR_CD = 54006
MSG_RISK_SECTION_LIST = 54007
MSG_SHOP_BUY_RECORD = 90111
MSG_SHOP_BUY_ITEM = 90110
MSG_SHOP_SPEED_BUY_RECORD = 90112
MSG_ADD_HPPOINT_RECORD = 90113
MSG_RANK_MONARCH_RECORD = 91001
MSG_GUIDE_INFO = 13001
MSG_TROOPS_LIST = 33002
MSG_TAVERN_VIEW = 31027
MSG_RECRUIT_HERO = 31020
MSG_GET_HIRE_HERO_LIST = 31022
MSG_GET_FIRE_HERO_LIST = 31024
MSG_GET_BATTLE_INFO = 70101
MSG_SCHOOL_LIST = 30029
MSG_GET_HEROCARD_LIST = 31028
MSG_GET_HEROSOUL_LIST = 31029
MSG_RECALL_HERO = 31026
MSG_REFRESH_HIRE_HERO = 5005
MSG_DELETE_HIRE_HERO = 5008
MSG_REFRESH_FIRE_HERO = 5006
MSG_DELETE_FIRE_HERO = 5007
MSG_HEROCARD_CHANGE = 5010
MSG_HEROSOUL_CHANGE = 5011
MSG_HERO_DECOMPOSE = 31004
MSG_FIRE_HERO = 31009
MSG_GOT_HERO_SECONDARY_ATTRIBUTE = 31035
MSG_HERO_CARD_DECOMPOSE = 31030
MSG_HERO_UPGRADE = 31005
MSG_HERO_ADVANCED = 31006
MSG_HERO_GET_ATTR_NEXT_LEVEL = 31070
MSG_HERO_GET_ATTR_NEXT_RANK = 31071
MSG_HERO_REBORN = 31003
MSG_HERO_PAVILION_VIEW = 30046
MSG_COPPER_BELSS = 30047
MSG_INGOT_BELSS = 30048
MSG_ONEKEY_BLESS = 30057
MSG_SINGLE_EXCHANGE = 30049
MSG_TOTAL_EXCHANGE = 30055
MSG_OPEN_BOX = 30051
MSG_HERO_ARMY_SETTING_INFO = 31012
MSG_HERO_ARMY_SETTING_SAVE = 31013
MSG_CREATE_TROOP = 33001
MSG_TROOP_LIST = 33002
MSG_TROOP_INFO = 33003
MSG_UPDATE_TROOP = 33004
MSG_REMOVE_TROOP = 33005
MSG_SET_RISK_TROOP = 33006
MSG_FORMATION_LIST = 33007
MSG_GET_VIP_AWARD = 14003
MSG_GET_VIP_INFO = 14002
MSG_UPDATE_VIP_INFO = 7301
MSG_HOER_REPLACE_EQUIPMENT = 31010
MSG_HOER_UNLOAD_EQUIPMENT = 31011
MSG_HERO_SOUL_SYNTHETIC = 31031
MSG_GET_UNLOCK_FUNCTIONS_LIST = 15001
MSG_UPDATE_UNLOCK_FUNCTIONS_LIST = 4030
MSG_UPDATE_PIMORA_VIP_AWARD_INFO = 14804
