ardour {
	["type"]    = "dsp",
	name        = "Halcyne Check Capture",
	category    = "Utility",
	license     = "GPL-3.0-or-later",
	author      = "Halcyne",
	description = [[Passes stereo audio through and, once armed, keeps it with the transport position of every
process call (hhost.lua reads it back): what the track outputs while Ardour loops, which its export cannot.]]
}

-- shared memory: ints [0] armed, [1] samples kept, [2] calls logged; then LOG_MAX calls of
-- (transport sample, samples, rolling); then CAPACITY floats per channel
LOG_MAX = 16384

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

function dsp_init (rate)
	capacity = math.floor (30 * rate)
	self:shmem ():allocate (3 + 3 * LOG_MAX + 2 * capacity)
	self:shmem ():clear ()
end

function dsp_run (ins, outs, n_samples)
	for c = 1, 2 do
		if not ins[c]:sameinstance (outs[c]) then
			ARDOUR.DSP.copy_vector (outs[c], ins[c], n_samples)
		end
	end
	local shm = self:shmem ()
	local head = shm:to_int (0):array ()
	if head[1] == 0 then return end
	local kept, calls = head[2], head[3]
	if kept + n_samples > capacity or calls >= LOG_MAX then return end
	local log = shm:to_int (3):array ()
	log[3 * calls + 1] = Session:transport_sample ()
	log[3 * calls + 2] = n_samples
	log[3 * calls + 3] = Session:transport_rolling () and 1 or 0
	local audio = 3 + 3 * LOG_MAX
	ARDOUR.DSP.copy_vector (shm:to_float (audio + kept), outs[1], n_samples)
	ARDOUR.DSP.copy_vector (shm:to_float (audio + capacity + kept), outs[2], n_samples)
	head[2] = kept + n_samples
	head[3] = calls + 1
end
