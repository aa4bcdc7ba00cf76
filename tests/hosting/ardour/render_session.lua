-- Ardour headless, in runs of ardour7-lua. The shell script puts `phase`, `work`, `bpm` (quarter notes
-- a minute), `tempo_note` (the note Ardour counts its tempo in: 4 or 8), `num` and `den` (the meter),
-- `rate`, `start`, `samples`, `loop_end`, `loop_passes`, `export_preset`, `format` ("VST3" or "LV2") and
-- `plugin_id` (the VST3's name or the LV2's URI) in front of this file.
--
-- "build": a session at a tempo that is neither Ardour's nor the plug-in's default, in the meter asked,
--   with a stereo track whose Timeline Noise (timeline_noise.lua) feeds Frayloom Pro; saved, so that the
--   script can put the plug-in state it wants into the session, as a saved project carries it.
-- "wet": loads that session and exports `samples` from `start` through the plug-in, as saved (switched
--   on). The dry signal is Timeline Noise itself, which the host kit computes.
-- With `loop_end` above 0 the build also adds a track "Rec" that records the plug-in's output and a
-- range from `start` to `loop_end`, which the shell script makes the loop; then
-- "loop": loads the session and plays the loop `loop_passes` times over in real time, recording.
-- Each later phase writes grid.txt, "k sample" for each sixteenth line k of Ardour's own tempo map, on
-- which the host kit judges the files.

io.stdout:setvbuf ("no")

local function fail (message)
	print ("render_session: " .. message)
	error (message)
end

AudioEngine:set_backend ("None (Dummy)", "", "")

if phase == "build" then
	if not create_session (work .. "/session", "hosttest", rate) then fail ("no session") end

	local map = Temporal.TempoMap.fetch_writable ()
	local per_minute = bpm * tempo_note / 4
	map:set_tempo (Temporal.Tempo (per_minute, per_minute, tempo_note), Temporal.timepos_t (0))
	map:set_meter (Temporal.Meter (num, den), Temporal.timepos_t (0))
	Temporal.TempoMap.update (map)

	local tracks = Session:new_audio_track (2, 2, nil, 1, "Loop", ARDOUR.PresentationInfo.max_order,
	                                        ARDOUR.TrackMode.Normal, true)
	local track = tracks:front ()

	local noise = ARDOUR.LuaAPI.new_luaproc (Session, "Timeline Noise")
	if noise:isnil () then fail ("no Timeline Noise among Ardour's Lua scripts") end
	track:add_processor_by_index (noise, 0, nil, true)

	local ptype = (format == "LV2") and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
	local fx = ARDOUR.LuaAPI.new_plugin (Session, plugin_id, ptype, "")
	if fx:isnil () then fail (plugin_id .. " not found among the " .. format .. " plug-ins") end
	if track:add_processor_by_index (fx, 1, nil, true) ~= 0 then fail ("cannot insert the plug-in") end

	if loop_end > 0 then
		local rec = Session:new_audio_track (2, 2, nil, 1, "Rec", ARDOUR.PresentationInfo.max_order,
		                                     ARDOUR.TrackMode.Normal, true):front ()
		rec:input ():disconnect_all (nil)
		if rec:input ():audio (0):connect ("Loop/audio_out 1") ~= 0
		   or rec:input ():audio (1):connect ("Loop/audio_out 2") ~= 0 then
			fail ("cannot connect the recording track")
		end
		-- Lua cannot make a range the loop; the shell script marks it in the session file.
		Session:locations ():add_range (Temporal.timepos_t (start), Temporal.timepos_t (loop_end))
	end

	Session:save_state ("", false, false, false, false, false)
	print ("render_session: built with the " .. format)
	close_session ()
	return
end

if not load_session (work .. "/session", "hosttest") then fail ("cannot load the session") end

local fx = nil
for route in Session:get_routes ():iter () do
	local i = 0
	while true do
		local proc = route:nth_plugin (i)
		if proc:isnil () then break end
		if proc:name () == "Frayloom Pro" then fx = proc end
		i = i + 1
	end
end
if fx == nil then fail ("the session lost the plug-in") end

-- The session holds the meter and the tempo asked; the steps are judged on its own sixteenth lines.
local tmap = Temporal.TempoMap.read ()
local meter = tmap:meter_at (Temporal.timepos_t (0))
local tempo = tmap:tempo_at (Temporal.timepos_t (0))
print (string.format ("render_session: meter %d/%d, tempo %g %d-notes a minute (%g quarter notes)",
                      meter:divisions_per_bar (), meter:note_value (), tempo:note_types_per_minute (),
                      tempo:note_type (), tmap:quarters_per_minute_at (Temporal.timepos_t (0))))
if meter:divisions_per_bar () ~= num or meter:note_value () ~= den or tempo:note_type () ~= tempo_note
   or math.abs (tmap:quarters_per_minute_at (Temporal.timepos_t (0)) - bpm) > 1e-9 then
	fail ("the session's meter or tempo is not the one asked")
end
local finish = (loop_end > 0) and loop_end or start + samples
local grid = io.open (work .. "/grid.txt", "w")
local k = 0
repeat
	local line = tmap:sample_at_beats (Temporal.Beats (k // 4, (k % 4) * 480))
	grid:write (string.format ("%d %d\n", k, line))
	k = k + 1
until line > finish
grid:close ()

local plugin = fx:to_insert ():plugin (0)
print ("render_session: plug-in " .. plugin:name () .. " (" .. format .. ") with " .. plugin:parameter_count () .. " parameters")
if format == "VST3" then
	-- The restored state's Output, normalised as VST3 hosts see it.
	print ("render_session: Output parameter " .. tostring (ARDOUR.LuaAPI.get_processor_param (fx, 1, true)))
end

local function wait (seconds)
	ARDOUR.LuaAPI.usleep (math.floor (seconds * 1000000))
end

if phase == "loop" then
	local loop = Session:locations ():auto_loop_location ()
	if loop == nil then fail ("no loop in the session") end
	print ("render_session: loop from " .. tostring (loop:start ():samples ()) .. " to " .. tostring (loop:_end ():samples ()))
	local rec = Session:route_by_name ("Rec"):to_track ()
	for c = 0, 1 do
		local range = rec:input ():audio (c):public_latency_range (false)
		print (string.format ("render_session: recording input %d, capture latency %d to %d", c + 1, range.min, range.max))
	end
	rec:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
	Session:request_locate (start, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
	wait (0.5)
	Session:maybe_enable_record (false)
	Session:request_play_loop (true, true)
	-- The passes asked and half of one more, however slowly a loaded machine plays them: each pass ends
	-- with the position going back.
	local passes, last, deadline = 0, -1, os.time () + 300
	while os.time () < deadline do
		wait (0.01)
		local now = Session:transport_sample ()
		if now < last then passes = passes + 1 end
		last = now
		if passes >= loop_passes and now >= (start + loop_end) / 2 then break end
	end
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	wait (1.0)
	Session:save_state ("", false, false, false, false, false)
	print ("render_session: recorded " .. passes .. " passes of the loop")
	close_session ()
	return
end

local function export (name)
	local e = Session:simple_export ()
	e:set_folder (work .. "/" .. name)
	e:set_range (start, start + samples)
	if not e:set_preset (export_preset) then fail ("no export preset " .. export_preset) end
	if not e:check_outputs () then fail ("nothing to export") end
	if not e:run_export () then fail ("export " .. name .. " failed") end
	print ("render_session: exported " .. name)
end

export (phase)
close_session ()
