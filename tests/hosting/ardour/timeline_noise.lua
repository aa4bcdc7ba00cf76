ardour {
	["type"]    = "dsp",
	name        = "Timeline Noise",
	category    = "Utility",
	license     = "MIT",
	author      = "Frayloom tests",
	description = [[Uniform white noise that is a function of the timeline: the sample played at timeline
position t on channel c is always the same, however often and whenever t is played. A recording of it thus
tells, from its content alone, which timeline sample each recorded sample was played at.]]
}

-- frayloom_host_kit computes the same values (timelineNoise in tests/hosting/kit/HostKit.cpp): splitmix64
-- of 2t + c, its top 24 bits as a value in [-0.5, 0.5).

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

local function noise (t, c)
	local z = t * 2 + c + 0x9E3779B97F4A7C15
	z = (z ~ (z >> 30)) * 0xBF58476D1CE4E5B9
	z = (z ~ (z >> 27)) * 0x94D049BB133111EB
	z = z ~ (z >> 31)
	return (z >> 40) / 16777216.0 - 0.5
end

-- Ardour calls this once per stretch of the timeline: a cycle that passes the loop's end comes in two.
function dsp_run (ins, outs, n_samples)
	local t = Session:transport_sample ()
	for c = 1, 2 do
		local out = outs[c]:array ()
		for i = 1, n_samples do
			out[i] = noise (t + i - 1, c - 1)
		end
	end
end
