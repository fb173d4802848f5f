-- Headless Ardour 7 driver for the Halcyne checks (one session per process, engine stopped
-- before close).
--   hhost.lua create SESSION_DIR IN.wav
--   hhost.lua render SESSION_DIR IN.wav OUT.wav lv2|vst3 PLUGIN_ID TAIL_SECONDS [NAME=VALUE|@OPT ...]
--       @enable=0   host bypass: PluginInsert:enable(false) (Ardour uses the designated bypass port)
--       @deactivate processor deactivate()
--       @noexport   only insert, set, save (for state round trips)
--       @start=S    export from S seconds (playback starts there) instead of from 0
--       @loop=S:E:N play the loop S..E seconds N times in real time (Ardour's export never loops) and
--                   write what the track outputs, captured after the plug-in by hcapture.lua, to OUT.wav,
--                   with every process call's transport position in OUT.wav.calls
--   hhost.lua reload SESSION_DIR OUT.wav|- TAIL_SECONDS
--       load a saved session (plug-in already inside), print its parameters, export (unless OUT is "-")
-- The create step waits until the track output is connected to the
-- master bus (Ardour connects it from a background thread; under CPU load the save could happen
-- first and the export was silent), and the render step repairs/verifies that connection.

io.stdout:setvbuf("line")
local step, sess_dir = arg[1], arg[2]

local function close()
  AudioEngine:stop(false)
  close_session()
end
local function die(msg)
  if Session then pcall(close) end
  error("hhost.lua: " .. msg, 0)
end

local function wav_info(path)
  local f = io.open(path, "rb") or die("cannot open " .. path)
  local hdr = f:read(12)
  if not hdr or hdr:sub(1, 4) ~= "RIFF" or hdr:sub(9, 12) ~= "WAVE" then die(path .. ": not a RIFF/WAVE file") end
  local ch, rate, block, frames
  while true do
    local c = f:read(8)
    if not c or #c < 8 then break end
    local id, size = c:sub(1, 4), string.unpack("<I4", c, 5)
    if id == "fmt " then
      local d = f:read(size)
      local _
      _, ch, rate, _, block = string.unpack("<I2I2I4I4I2", d)
      if size % 2 == 1 then f:read(1) end
    elseif id == "data" then
      local here = f:seek()
      local fsize = f:seek("end")
      if size == 0 or size == 0xFFFFFFFF or here + size > fsize then size = fsize - here end
      frames = size // block
      break
    else
      f:seek("cur", size + size % 2)
    end
  end
  f:close()
  if not frames then die(path .. ": no data chunk") end
  return ch, rate, frames
end

local SC = 282240000
local name = (sess_dir or ""):gsub("/+$", ""):match("([^/]+)$")
if not name or not name:match("^[%w_%-]+$") then die("session folder name must be [A-Za-z0-9_-]+") end

local function engine_info(tag)
  local function try(f) local ok, v = pcall(f); return ok and tostring(v) or "?" end
  print(string.format("%s: samples_per_cycle %s, session block %s, session rate %s, backend %s", tag,
    try(function() return AudioEngine:samples_per_cycle() end),
    try(function() return Session:get_block_size() end),
    try(function() return Session:nominal_sample_rate() end),
    try(function() return AudioEngine:current_backend_name() end)))
end

local function out_connected(t)
  local o = t:output()
  local ok = true
  for c = 0, 1 do
    local p = o:audio(c)
    if p:isnil() or not p:connected_to("Master/audio_in " .. (c + 1)) then ok = false end
  end
  return ok
end

-- ==== create ==================================================================================
if step == "create" then
  local in_wav = arg[3]
  local nch, rate, frames = wav_info(in_wav)
  print(string.format("input: %s, %d ch, %d Hz, %d frames", in_wav, nch, rate, frames))
  if not create_session(sess_dir, name, rate) then die("create_session failed in " .. sess_dir) end
  local tl = Session:new_audio_track(2, 2, nil, 1, "in", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  if tl:size() ~= 1 then die("new_audio_track failed") end
  local t = Session:route_by_name("in")
  local waited = 0
  while not out_connected(t) and waited < 100 do ARDOUR.LuaAPI.usleep(50000); waited = waited + 1 end
  print(string.format("track output connected to master: %s (waited %d ms)", tostring(out_connected(t)), waited * 50))
  engine_info("create")
  Session:save_state("", false, false, false, false, false)
  close()
  print("created: " .. sess_dir)
  return
end

local sfile = sess_dir .. "/" .. name .. ".ardour"

-- ---- helpers shared by render and reload -------------------------------------------------------
local function controls(proc, plug)
  -- control-port inputs (numbered as LuaAPI.set_processor_param counts them) and, for LV2,
  -- the plug-in's patch:writable properties (Ardour's PluginPropertyAutomation controls, type 8)
  local ctl, ctls = 0, {}
  for j = 0, plug:parameter_count() - 1 do
    if plug:parameter_is_control(j) then
      if plug:parameter_is_input(j) then
        local _, pd = plug:get_parameter_descriptor(j, ARDOUR.ParameterDescriptor())
        ctls[#ctls + 1] = { kind = "port", n = ctl, j = j, key = "#" .. ctl, label = plug:parameter_label(j), lo = pd[2].lower, hi = pd[2].upper,
          toggled = pd[2].toggled, integer = pd[2].integer_step, enum = pd[2].enumeration }
      else
        print(string.format("  (output control #%d %s)", ctl, plug:parameter_label(j)))
      end
      ctl = ctl + 1
    end
  end
  local a = proc:to_automatable()
  for p in a:all_automatable_params():iter() do
    if p:type() == 8 then
      local ac = a:automation_control(p, false)
      local d = ac:desc()
      local pid = ac:name():match(":([%w_]+)$") or ac:name()
      ctls[#ctls + 1] = { kind = "prop", ac = ac, key = pid, label = d.label, lo = d.lower, hi = d.upper,
        toggled = d.toggled, integer = d.integer_step, enum = d.enumeration }
    end
  end
  return ctls
end
local function ctl_value(proc, c)
  if c.kind == "port" then return ARDOUR.LuaAPI.get_processor_param(proc, c.n, true) end
  return c.ac:get_value()
end
local function list_params(title, proc, ctls)
  print(title .. " (key label = value [range] flags):")
  for _, c in ipairs(ctls) do
    local fl = (c.toggled and " toggled" or "") .. (c.integer and " integer" or "") .. (c.enum and " enum" or "")
    print(string.format("  %s %s %s = %.9g [%g..%g]%s", c.kind, c.key, c.label, ctl_value(proc, c), c.lo, c.hi, fl))
  end
end
local function set_param(proc, ctls, spec)
  local k, v = spec:match("^(.-)=([^=]+)$")
  v = tonumber(v)
  if not k or not v then die("bad parameter setting '" .. spec .. "'") end
  local hit
  for _, c in ipairs(ctls) do
    if c.key:lower() == k:lower() or c.label:lower() == k:lower() then hit = c; break end
  end
  if not hit then die("no input parameter '" .. k .. "'") end
  if v < hit.lo or v > hit.hi then die(string.format("'%s' value %g outside %g..%g", hit.label, v, hit.lo, hit.hi)) end
  if hit.kind == "port" then
    if not ARDOUR.LuaAPI.set_processor_param(proc, hit.n, v) then die("cannot set " .. hit.label) end
  else
    hit.ac:set_value(v, PBD.GroupControlDisposition.NoGroup)
  end
  print(string.format("set %s %s (%s) = %.9g", hit.kind, hit.key, hit.label, v))
end

local function export(out_wav, frames, start)
  start = start or 0
  local edir = ARDOUR.user_config_directory(-1) .. "/export"
  os.execute("mkdir -p '" .. edir .. "'")
  local FMT_ID, PSET_ID = "6c3c2f7e-5d1a-4f0e-9a43-0d1e2f3a4b5c", "9e8d7c6b-5a49-4382-9170-e1d2c3b4a596"
  local function write(path, text) local f = io.open(path, "wb") or die("cannot write " .. path); f:write(text); f:close() end
  -- the root element Ardour expects in an export format file
  local FORMAT_ROOT = "ExportFormat" .. "Spec" .. "ification"
  write(edir .. "/ardour-host.format", string.format([[<?xml version="1.0" encoding="UTF-8"?>
<%s name="ardour-host WAV" id="%s" with-cue="false" with-toc="false" with-mp4chaps="false" command="" analyse="false" soundcloud-upload="false">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="1"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="SF_Float"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="no" dbfs="0" lufs="-23" dbtp="-1"/>
    <Silence>
      <Start><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></Start>
      <End><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></End>
    </Silence>
  </Processing>
</%s>
]], FORMAT_ROOT, FMT_ID, FORMAT_ROOT))
  write(edir .. "/ardour-host.preset", string.format([[<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="%s" name="ardour-host">
  <ExportFormat id="%s"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
]], PSET_ID, FMT_ID))
  local out_dir, out_base = out_wav:match("^(.*)/([^/]+)%.wav$")
  if not out_dir then die("OUT must be an absolute path ending in .wav: " .. out_wav) end
  local ex = Session:simple_export()
  if not ex:set_preset(PSET_ID) then die("Ardour did not pick up the export preset in " .. edir) end
  ex:set_folder(out_dir)
  ex:set_name(out_base)
  ex:set_range(start, start + frames)
  local t0 = ARDOUR.LuaAPI.monotonic_time()
  if not ex:run_export() then die("export failed") end
  print(string.format("exported: %s (%.2f s)", out_wav, (ARDOUR.LuaAPI.monotonic_time() - t0) / 1e6))
  -- free the SimpleExport (and its ExportProfileManager) now, while the session is intact:
  -- left to the GC it is destroyed inside Session::destroy() and corrupted the heap (SIGABRT)
  ex = nil
  collectgarbage(); collectgarbage()
end
local function tempo_info()
  local ok, err = pcall(function()
    local tm = Temporal.TempoMap.read()
    local tp = tm:tempo_at(Temporal.timepos_t(0))
    print(string.format("tempo at 0: %g note-types/min (note type %d)", tp:note_types_per_minute(), tp:note_type()))
  end)
  if not ok then print("tempo: (not readable: " .. tostring(err) .. ")") end
end

-- ==== reload ==================================================================================
if step == "reload" then
  local out_wav, tail_s = arg[3], tonumber(arg[4] or "0")
  local fh = io.open(sfile, "rb") or die("no " .. sfile); local x = fh:read("a"); fh:close()
  local send = x:match('flags="IsSessionRange"') and tonumber(x:match('<Location [^>]-end="a(%d+)"[^>]-flags="IsSessionRange"'))
  if not load_session(sess_dir, name) then die("load_session failed") end
  engine_info("reload")
  tempo_info()
  local t = Session:route_by_name("in")
  if t:isnil() then die("track 'in' missing") end
  print("track output connected to master: " .. tostring(out_connected(t)))
  local proc = t:nth_plugin(0)
  if proc:isnil() then die("no plug-in on the track after reload") end
  local pi = proc:to_insert()
  local plug = pi:plugin(0)
  print(string.format("plugin: %s (%s) by %s; active %s, enabled %s", plug:name(), plug:unique_id(), plug:maker(),
    tostring(proc:active()), tostring(pi:enabled())))
  local ctls = controls(proc, plug)
  list_params("parameters after reload", proc, ctls)
  ARDOUR.LuaAPI.usleep(500000)
  list_params("parameters after reload + 0.5 s", proc, ctls)
  print("plugin latency (samples): " .. tostring(pi:signal_latency()))
  if out_wav ~= "-" then
    local rate = Session:nominal_sample_rate()
    local frames = (send // (SC // rate)) + math.floor(tail_s * rate + 0.5)
    export(out_wav, frames)
  end
  ctls, plug, pi, proc, t = nil, nil, nil, nil, nil
  collectgarbage(); collectgarbage()
  close()
  print("closed")
  return
end

-- ==== render ==================================================================================
if step ~= "render" then die("unknown step " .. tostring(step)) end
local in_wav, out_wav, fmt, plug_id, tail_s = arg[3], arg[4], arg[5], arg[6], tonumber(arg[7] or "0")
local params, opts = {}, {}
for i = 8, #arg do
  if arg[i]:sub(1, 1) == "@" then opts[arg[i]] = true else params[#params + 1] = arg[i] end
end
local nch, rate, frames = wav_info(in_wav)
local tps = SC // rate

local afdir = sess_dir .. "/interchange/" .. name .. "/audiofiles"
do
  local src = io.open(in_wav, "rb"); local dst = io.open(afdir .. "/input.wav", "wb")
  if not (src and dst) then die("cannot copy the input into " .. afdir) end
  while true do local b = src:read(1 << 20); if not b then break end; dst:write(b) end
  src:close(); dst:close()
end
local fh = io.open(sfile, "rb") or die("no " .. sfile); local x = fh:read("a"); fh:close()
local idc = tonumber(x:match('id%-counter="(%d+)"')) or die("no id-counter in " .. sfile)
local S0, S1, R0, R1, L0 = idc + 1, idc + 2, idc + 3, idc + 4, idc + 5
if nch == 1 then S1 = S0 end
local tail = math.floor(tail_s * rate + 0.5)
local len = string.format("a%d@a0", frames * tps)
local function region(id, rname, whole)
  return string.format('<Region name="%s" muted="0" opaque="1" locked="0" video-locked="0" automatic="%d" whole-file="%d" import="1" external="0" sync-marked="0" left-of-split="0" right-of-split="0" hidden="0" position-locked="0" valid-transients="0" start="a0" length="%s" sync-position="a0" ancestral-start="a0" ancestral-length="a0@a0" stretch="1" shift="1" layering-index="0" tags="" contents="0" envelope-active="0" default-fade-in="0" default-fade-out="0" fade-in-active="0" fade-out-active="0" scale-amplitude="1" id="%d" type="audio" first-edit="nothing" source-0="%d" source-1="%d" master-source-0="%d" master-source-1="%d" channels="2"/>',
    rname, whole and 1 or 0, whole and 1 or 0, len, id, S0, S1, S0, S1)
end
local function source(id, chan)
  return string.format('<Source name="input.wav" type="audio" flags="" id="%d" natural-position="a0" channel="%d" origin="" gain="1"/>', id, chan)
end
local function sub1(pat, rep)
  local n
  x, n = x:gsub(pat, function(...) return rep(...) end, 1)
  if n ~= 1 then die("session XML: no match for " .. pat) end
end
sub1('id%-counter="%d+"', function() return string.format('id-counter="%d"', idc + 10) end)
sub1('<Sources/>', function() return '<Sources>' .. source(S0, 0) .. (nch == 2 and source(S1, 1) or "") .. '</Sources>' end)
sub1('<Regions/>', function() return '<Regions>' .. region(R0, "input", true) .. '</Regions>' end)
local loop
for o, _ in pairs(opts) do
  local a, b, n = o:match("^@loop=([%d.]+):([%d.]+):(%d+)$")
  if a then loop = { s = math.floor(tonumber(a) * rate + 0.5), e = math.floor(tonumber(b) * rate + 0.5), passes = tonumber(n) } end
end
sub1('<Locations/>', function()
  local looped = loop and string.format('<Location id="%d" name="Loop" start="a%d" end="a%d" flags="IsAutoLoop,IsHidden" locked="0" timestamp="0" cue="0"/>',
    L0 + 1, loop.s * tps, loop.e * tps) or ""
  return string.format('<Locations><Location id="%d" name="session" start="a0" end="a%d" flags="IsSessionRange" locked="0" timestamp="0" cue="0"/>%s</Locations>', L0, (frames + tail) * tps, looped)
end)
sub1('(<Playlist [^>]-name="in"[^>]-)/>', function(p) return p .. '>' .. region(R1, "input.1", false) .. '</Playlist>' end)
-- repair a missing track->master connection (the create step may have saved before auto-connect)
for c = 1, 2 do
  x = x:gsub('<Port type="audio" name="in/audio_out ' .. c .. '"/>',
    '<Port type="audio" name="in/audio_out ' .. c .. '"><Connection other="Master/audio_in ' .. c .. '"/></Port>', 1)
end
fh = io.open(sfile, "wb"); fh:write(x); fh:close()

if not load_session(sess_dir, name) then die("load_session failed") end
for o, _ in pairs(opts) do
  local bpm = o:match("^@bpm=([%d.]+)$")
  if bpm then
    -- constant tempo for the whole session (saved with it)
    local tm = Temporal.TempoMap.fetch_writable()
    tm:set_tempo(Temporal.Tempo(tonumber(bpm), tonumber(bpm), 4), Temporal.timepos_t(0))
    Temporal.TempoMap.update(tm)
    tm = nil
    print("tempo set to " .. bpm)
  end
end
engine_info("render")
tempo_info()
local t = Session:route_by_name("in")
if t:isnil() then die("track 'in' missing after load") end
if t:to_track():playlist():n_regions() ~= 1 then die("the input region did not load") end
if not out_connected(t) then die("track output is not connected to the master bus") end
print("track output connected to master: true")
do
  local as = Session:source_by_id(PBD.ID(tostring(S0))):to_audiosource()
  local got = as:isnil() and -1 or as:readable_length()
  if got ~= frames then die("Ardour reads " .. got .. " frames from the input, its header says " .. frames) end
end

local ptype = ({ lv2 = ARDOUR.PluginType.LV2, vst3 = ARDOUR.PluginType.VST3 })[fmt] or die("format must be lv2 or vst3")
local want = plug_id
if fmt == "vst3" and plug_id:match("%.vst3/?$") then
  local bundle = plug_id:gsub("/$", "")
  want = nil
  for p in ARDOUR.LuaAPI.list_plugins():iter() do
    if p.type == ptype and p.path:sub(1, #bundle + 1) == bundle .. "/" then want = p.unique_id; break end
  end
  if not want then die("no scanned VST3 plug-in inside " .. bundle) end
end
local proc = ARDOUR.LuaAPI.new_plugin(Session, want, ptype, "")
if proc:isnil() then die("cannot load " .. fmt .. " plug-in '" .. plug_id .. "'") end
if t:add_processor_by_index(proc, 0, nil, true) ~= 0 then die("cannot insert the plug-in on the track") end
local pi = proc:to_insert()
local plug = pi:plugin(0)
print(string.format("plugin: %s (%s) by %s", plug:name(), plug:unique_id(), plug:maker()))
do
  local ok, err = pcall(function()
    for pr in plug:get_presets():iter() do print(string.format("preset: '%s' %s user=%s", pr.label, pr.uri, tostring(pr.user))) end
  end)
  if not ok then print("presets: " .. tostring(err)) end
end
local ctls = controls(proc, plug)
list_params("parameters", proc, ctls)
for _, spec in ipairs(params) do set_param(proc, ctls, spec) end
local settle = 500
for o, _ in pairs(opts) do local ms = o:match("^@settle=(%d+)$"); if ms then settle = tonumber(ms) end end
ARDOUR.LuaAPI.usleep(settle * 1000)
if #params > 0 then list_params("parameters after settings + " .. settle .. " ms", proc, ctls) end
for o, _ in pairs(opts) do
  local pname = o:match("^@preset=(.+)$")
  if pname then
    local pr = plug:preset_by_label(pname)
    if not pr then die("no preset '" .. pname .. "'") end
    print(string.format("loading preset '%s' (%s): %s", pr.label, pr.uri, tostring(plug:load_preset(pr))))
    ARDOUR.LuaAPI.usleep(500000)
    list_params("parameters after preset", proc, ctls)
  end
end
-- @auto=KEY=t:f,t:f,...  automation (Play) of one parameter; t in seconds, f a fraction 0..1 of its range
for o, _ in pairs(opts) do
  local key, pts = o:match("^@auto=(.-)=(.+)$")
  if key then
    local hit
    for _, c in ipairs(ctls) do
      if c.key:lower() == key:lower() or c.label:lower() == key:lower() then hit = c; break end
    end
    if not hit then die("no input parameter '" .. key .. "' to automate") end
    local ac
    if hit.kind == "port" then
      ac = proc:to_automatable():automation_control(Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, hit.j), false)
    else
      ac = hit.ac
    end
    if ac:isnil() then die("no automation control for " .. key) end
    local al = ac:alist()
    al:clear_list()
    local npts = 0
    for t, f in pts:gmatch("([%d.]+):([%d.]+)") do
      local v = hit.lo + tonumber(f) * (hit.hi - hit.lo)
      al:add(Temporal.timepos_t(math.floor(tonumber(t) * rate + 0.5)), v, false, false)
      npts = npts + 1
    end
    ac:set_automation_state(ARDOUR.AutoState.Play)
    print(string.format("automation: %s %s (%s) %d points, state %s, list size %d", hit.kind, hit.key, hit.label, npts,
      tostring(ac:automation_state()), al:size()))
  end
end
if opts["@enable=0"] then pi:enable(false); print("host bypass: enable(false); enabled now " .. tostring(pi:enabled())) end
if opts["@deactivate"] then proc:deactivate(); print("processor deactivated; active now " .. tostring(proc:active())) end
if opts["@enable=0"] or opts["@deactivate"] then list_params("parameters after host bypass", proc, ctls) end
print("plugin latency (samples): " .. tostring(pi:signal_latency()))
Session:save_state("", false, false, false, false, false)
print("session: " .. sfile)
local export_start = 0
for o, _ in pairs(opts) do
  local s = o:match("^@start=([%d.]+)$")
  if s then export_start = math.floor(tonumber(s) * rate + 0.5) end
end
local function play_loop()
  -- hcapture.lua (copied into Ardour's script folder by hrender.sh) right after the plug-in
  local cap = ARDOUR.LuaAPI.new_luaproc(Session, "Halcyne Check Capture")
  if cap:isnil() then die("cannot load the capture script (hcapture.lua)") end
  if t:add_processor_by_index(cap, 1, nil, true) ~= 0 then die("cannot insert the capture after the plug-in") end
  local shm = cap:to_insert():plugin(0):to_luaproc():shmem()
  local LOG_MAX, capacity = 16384, math.floor(30 * rate)
  local head = shm:to_int(0):array()
  local ll = Session:locations():auto_loop_location()
  if not ll then die("the session has no loop range") end
  print(string.format("loop range: %d .. %d samples", ll:start():samples(), ll:_end():samples()))
  print(string.format("latencies: route signal %d, playback %d (with downstream %d), plug-in output %d, capture output %d",
    t:signal_latency(), t:playback_latency(false), t:playback_latency(true), proc:output_latency(), cap:output_latency()))
  local want = (loop.e - loop.s) * loop.passes
  -- Ardour fades the disk's audio in over about 50 ms when the transport starts; that fade is the
  -- host's, on the input, and would hide the gate's first pulses from the comparison
  local ok = pcall(function() Session:cfg():set_use_transport_fades(false) end)
  print("transport fades: " .. (ok and tostring(Session:cfg():get_use_transport_fades()) or "(not settable)"))
  shm:atomic_set_int(0, 1)
  Session:request_play_loop(true, true)
  local waited, rolled = 0, 0
  while waited < 600 do
    ARDOUR.LuaAPI.usleep(50000); waited = waited + 1
    -- rolling samples kept so far
    local log = shm:to_int(3):array()
    rolled = 0
    for k = 0, head[3] - 1 do if log[3 * k + 3] == 1 then rolled = rolled + log[3 * k + 2] end end
    if rolled >= want + rate // 4 then break end
  end
  Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep(300000)
  shm:atomic_set_int(0, 0)
  ARDOUR.LuaAPI.usleep(100000)
  local kept, calls = head[2], head[3]
  print(string.format("captured %d samples in %d calls (%d rolling)", kept, calls, rolled))
  local log = shm:to_int(3):array()
  local lf = io.open(out_wav .. ".calls", "wb") or die("cannot write " .. out_wav .. ".calls")
  -- what the track outputs is heard this much after the transport position (its output ports),
  -- and its processors run that far ahead
  lf:write(string.format("# output latency %d\n", t:playback_latency(true) - t:signal_latency()))
  for k = 0, calls - 1 do lf:write(string.format("%d %d %d\n", log[3 * k + 1], log[3 * k + 2], log[3 * k + 3])) end
  lf:close()
  local l, r = shm:to_float(3 + 3 * LOG_MAX):array(), shm:to_float(3 + 3 * LOG_MAX + capacity):array()
  local f = io.open(out_wav, "wb") or die("cannot write " .. out_wav)
  local bytes = kept * 8
  f:write("RIFF", string.pack("<I4", 36 + bytes), "WAVE", "fmt ", string.pack("<I4I2I2I4I4I2I2", 16, 3, 2, rate, rate * 8, 8, 32),
    "data", string.pack("<I4", bytes))
  local chunk = {}
  for i = 1, kept do
    chunk[#chunk + 1] = string.pack("<ff", l[i], r[i])
    if #chunk == 4096 then f:write(table.concat(chunk)); chunk = {} end
  end
  f:write(table.concat(chunk)); f:close()
  print("exported: " .. out_wav .. " (looped playback, captured)")
  t:remove_processor(cap, nil, true)
  cap, shm, head, log, l, r = nil, nil, nil, nil, nil, nil
end
if loop then play_loop()
elseif not opts["@noexport"] then export(out_wav, frames + tail - export_start, export_start) end
-- drop every Lua reference to session objects before closing (a Route still held by Lua is
-- destroyed after the Session at interpreter exit: use after free, seen with valgrind)
ctls, plug, pi, proc, t = nil, nil, nil, nil, nil
collectgarbage(); collectgarbage()
close()
print("closed")
