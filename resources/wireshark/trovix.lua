-- Trovix: Wireshark/tshark dissectors for the protocols Trovix speaks.
--
--   trovix.qel        QEL discovery, UDP 9666: the "QEL?" request and the
--                     tagged-field reply
--   trovix.lantronix  Lantronix discovery, UDP 30718: the 00 01 00 F4/F6
--                     requests and the F5/F7 replies
--   trovix.addp       Digi ADDP, UDP 2362: discovery, and the configuration
--                     requests (static address, DHCP, reboot; the password
--                     by its length only) with their responses
--   trovix.ctrl       the controller query on TCP 2101: handshake, its answer,
--                     identification request and reply (both lengths),
--                     reassembled across TCP segments
--
-- For one run:   tshark -X lua_script:trovix.lua -r capture.pcapng
-- For good:      copy it to the personal Lua plugin folder (Help > About >
--                Folders), e.g. ~/.local/lib/wireshark/plugins/
--
-- Packets come from devices in the field, so nothing here trusts a length:
-- every read is checked against the bytes there are, a field that runs past
-- the end is shown as malformed, and no input raises a Lua error.

-- Loaded twice (the package's copy from the global plugin folder, then this
-- file again with -X lua_script:), a second copy would register the protocols
-- anew, which Wireshark refuses with an error: the first copy stays, and a
-- later one steps aside. Earlier copies leave no mark but their dissectors.
local found, earlier = pcall(Dissector.get, "trovix.qel")
if found and earlier then
    return
end

local QEL_PORT = 9666
local LANTRONIX_PORT = 30718
local ADDP_PORT = 2362
local CTRL_PORT = 2101

-- Shared helpers -------------------------------------------------------------

-- Each byte of a Lua string one character with the same code (0..255), shown
-- as UTF-8; zero bytes, controls and backslashes are written as \xNN so that
-- they stay visible and cannot be taken for anything else.
local function latin_string(raw)
    local parts = {}
    for i = 1, #raw do
        local b = raw:byte(i)
        if b < 32 or b == 127 or b == 92 then
            parts[#parts + 1] = string.format("\\x%02X", b)
        elseif b < 128 then
            parts[#parts + 1] = string.char(b)
        else
            parts[#parts + 1] = string.char(0xC0 + math.floor(b / 64), 0x80 + b % 64)
        end
    end
    return table.concat(parts)
end

local function latin_text(tvb, offset, length)
    if length <= 0 then return "" end
    return latin_string(tvb(offset, length):raw())
end

local function hex_pairs(tvb, offset, length, every_sixth_bare)
    local parts = {}
    for i = 0, length - 1 do
        local sep = ":"
        if every_sixth_bare then
            -- the tagged-field form: no ":" after the sixth byte only
            if i == 5 then sep = "" end
        elseif i == length - 1 then
            sep = ""
        end
        parts[#parts + 1] = string.format("%02X", tvb(offset + i, 1):uint()) .. sep
    end
    return table.concat(parts)
end

local function dotted(tvb, offset, length)
    local parts = {}
    for i = 0, length - 1 do
        local sep = (i == 3) and "" or "."
        parts[#parts + 1] = tostring(tvb(offset + i, 1):uint()) .. sep
    end
    return table.concat(parts)
end

-- Big-endian, low 32 bits kept, written as a signed number; no bytes give 0.
local function number_text(tvb, offset, length)
    local value = 0
    for i = 0, length - 1 do
        value = (value * 256 + tvb(offset + i, 1):uint()) % 4294967296
    end
    if value >= 2147483648 then value = value - 4294967296 end
    return tostring(math.floor(value))
end

local function version_text(major, minor)
    return string.format("%d.%02d", major, minor)
end

-- The expert item a dissector's own fault shows as (see guarded).
local function fault_expert(abbrev)
    return ProtoExpert.new(abbrev, "Dissector fault", expert.group.MALFORMED, expert.severity.ERROR)
end

-- The tagged-field form of a hardware address (no ":" after the sixth byte).
local function field_mac(tvb, offset, length)
    return hex_pairs(tvb, offset, length, true)
end

-- Runs body(tvb, pinfo, tree) so that a fault of ours shows as an expert item
-- of the protocol instead of a Lua error that ends the dissection.
local function guarded(proto, body, expert_fault)
    return function(tvb, pinfo, tree)
        local ok, result = pcall(body, tvb, pinfo, tree)
        if ok then return result end
        local item = tree:add(proto, tvb())
        item:add_proto_expert_info(expert_fault, "dissector fault: " .. tostring(result))
        return tvb:len()
    end
end

-- Walks tag-length-value fields (a tag byte, a length byte L, L value bytes)
-- from start to the end of tvb, each under an item of its own with its tag and
-- length; visit(item, tag, length, value_offset, cut) shows the value. f holds
-- the protocol's field, tag and length fields.
local function walk_fields(tvb, root, start, f, names, truncated, visit)
    local size = tvb:len()
    local p = start
    while p < size do
        if p + 2 > size then
            local item = root:add(f.field, tvb(p, size - p))
            item:add_proto_expert_info(truncated, "field without its length byte")
            return
        end
        local tag = tvb(p, 1):uint()
        local len = tvb(p + 1, 1):uint()
        local avail = math.min(len, size - p - 2)
        local item = root:add(f.field, tvb(p, 2 + avail))
        item:set_text(string.format("%s (tag %d, %d bytes)", names[tag] or "unknown tag", tag, len))
        item:add(f.tag, tvb(p, 1))
        item:add(f.length, tvb(p + 1, 1))
        visit(item, tag, len, p + 2, avail < len)
        p = p + 2 + len
    end
end

-- QEL discovery ---------------------------------------------------------------

local qel = Proto("trovix.qel", "Trovix QEL discovery")

local qel_tag_names = {
    [1] = "Type code", [3] = "MAC", [4] = "Port", [6] = "Mask", [7] = "Gateway",
    [8] = "Firmware", [9] = "Hardware", [10] = "Memory capacity [MB]", [11] = "Standalone",
}

local qf = {
    kind = ProtoField.string("trovix.qel.kind", "Message"),
    request = ProtoField.string("trovix.qel.request", "Request"),
    field = ProtoField.bytes("trovix.qel.field", "Field"),
    tag = ProtoField.uint8("trovix.qel.tag", "Tag", base.DEC, qel_tag_names),
    length = ProtoField.uint8("trovix.qel.length", "Length"),
    type_code = ProtoField.string("trovix.qel.type", "Type code"),
    mac = ProtoField.string("trovix.qel.mac", "MAC"),
    port = ProtoField.string("trovix.qel.port", "Port"),
    mask = ProtoField.string("trovix.qel.mask", "Mask"),
    gateway = ProtoField.string("trovix.qel.gateway", "Gateway"),
    firmware = ProtoField.string("trovix.qel.firmware", "Firmware"),
    hardware = ProtoField.string("trovix.qel.hardware", "Hardware"),
    memory = ProtoField.string("trovix.qel.memory", "Memory capacity [MB]"),
    standalone = ProtoField.bool("trovix.qel.standalone", "Standalone device"),
    unknown = ProtoField.bytes("trovix.qel.unknown", "Unknown tag value"),
}
qel.fields = qf
local qel_truncated = ProtoExpert.new("trovix.qel.truncated", "Field runs past the end of the datagram",
    expert.group.MALFORMED, expert.severity.ERROR)
local qel_unknown = ProtoExpert.new("trovix.qel.unknown_tag", "Tag unknown to Trovix (ignored)",
    expert.group.UNDECODED, expert.severity.NOTE)
local qel_fault = fault_expert("trovix.qel.fault")
qel.experts = { qel_truncated, qel_unknown, qel_fault }

local qel_plain = {
    [3] = { qf.mac, field_mac },
    [4] = { qf.port, number_text },
    [6] = { qf.mask, dotted },
    [7] = { qf.gateway, dotted },
    [9] = { qf.hardware, latin_text },
    [10] = { qf.memory, number_text },
}

local function dissect_qel(tvb, pinfo, tree)
    local size = tvb:len()
    pinfo.cols.protocol = "Trovix QEL"
    local root = tree:add(qel, tvb())
    if size <= 4 then
        -- The question, or something too short to be an answer (Trovix
        -- ignores those).
        local text = latin_text(tvb, 0, size)
        local kind = (text == "QEL?") and "request" or "too short for a reply (ignored)"
        root:add(qf.kind, tvb(), kind)
        root:add(qf.request, tvb(), text)
        pinfo.cols.info = "QEL " .. kind .. " " .. text
        return size
    end
    root:add(qf.kind, tvb(0, 0), "reply")
    local summary = {}
    walk_fields(tvb, root, 0, qf, qel_tag_names, qel_truncated, function(fieldtree, tag, len, vo, short)
        if tag == 1 then
            if short then
                fieldtree:add_proto_expert_info(qel_truncated)
            else
                local text = latin_text(tvb, vo, len)
                fieldtree:add(qf.type_code, tvb(vo, len), text)
                summary[#summary + 1] = text
            end
        elseif tag == 8 then
            -- Major and minor are always read, whatever the length byte says.
            if vo + 2 > size then
                fieldtree:add_proto_expert_info(qel_truncated, "firmware needs two bytes")
            else
                fieldtree:add(qf.firmware, tvb(vo, 2),
                    version_text(tvb(vo, 1):uint(), tvb(vo + 1, 1):uint()))
                if short then fieldtree:add_proto_expert_info(qel_truncated) end
            end
        elseif tag == 11 then
            if len == 1 then
                if short then
                    fieldtree:add_proto_expert_info(qel_truncated)
                else
                    fieldtree:add(qf.standalone, tvb(vo, 1), tvb(vo, 1):uint() == 0xAA)
                end
            end
        elseif qel_plain[tag] then
            if short then
                fieldtree:add_proto_expert_info(qel_truncated)
            else
                local entry = qel_plain[tag]
                fieldtree:add(entry[1], tvb(vo, len), entry[2](tvb, vo, len))
            end
        else
            -- Ignored by Trovix: its value bytes are never read, so a value
            -- that runs past the end is not an error for it either.
            local avail = math.min(len, size - vo)
            if avail > 0 then fieldtree:add(qf.unknown, tvb(vo, avail)) end
            fieldtree:add_proto_expert_info(qel_unknown)
        end
    end)
    pinfo.cols.info = "QEL reply" .. (#summary > 0 and (" " .. table.concat(summary, " ")) or "")
    return size
end
qel.dissector = guarded(qel, dissect_qel, qel_fault)

-- Lantronix discovery ---------------------------------------------------------

local lantronix = Proto("trovix.lantronix", "Trovix Lantronix discovery")
local lantronix_types = {
    [0xF4] = "firmware query", [0xF5] = "firmware reply",
    [0xF6] = "product query", [0xF7] = "product reply",
}
local lf = {
    header = ProtoField.bytes("trovix.lantronix.header", "Header"),
    type = ProtoField.uint8("trovix.lantronix.type", "Type", base.HEX, lantronix_types),
    firmware = ProtoField.string("trovix.lantronix.firmware", "Firmware"),
    product = ProtoField.string("trovix.lantronix.product", "Product id"),
    mac = ProtoField.string("trovix.lantronix.mac", "MAC"),
}
lantronix.fields = lf
local lantronix_short = ProtoExpert.new("trovix.lantronix.short", "Reply too short for its fields",
    expert.group.MALFORMED, expert.severity.ERROR)
local lantronix_other = ProtoExpert.new("trovix.lantronix.other", "Not a discovery message Trovix reads",
    expert.group.UNDECODED, expert.severity.NOTE)
local lantronix_fault = fault_expert("trovix.lantronix.fault")
lantronix.experts = { lantronix_short, lantronix_other, lantronix_fault }

local function dissect_lantronix(tvb, pinfo, tree)
    local size = tvb:len()
    pinfo.cols.protocol = "Trovix Lantronix"
    local root = tree:add(lantronix, tvb())
    -- Requests begin 00 01 00, replies 00 00 00; the fourth byte is the type.
    if size < 4 or tvb(0, 1):uint() ~= 0 or tvb(1, 1):uint() > 1 or tvb(2, 1):uint() ~= 0 then
        root:add_proto_expert_info(lantronix_other)
        pinfo.cols.info = "Lantronix: other data"
        return size
    end
    root:add(lf.header, tvb(0, 3))
    root:add(lf.type, tvb(3, 1))
    local kind = tvb(3, 1):uint()
    pinfo.cols.info = "Lantronix " .. (lantronix_types[kind] or string.format("type 0x%02X", kind))
    if kind == 0xF5 then
        if size < 32 then
            root:add_proto_expert_info(lantronix_short, "firmware reply needs 32 bytes")
            return size
        end
        -- The firmware text, as far as its first zero byte.
        local len = 0
        while len < 16 and tvb(16 + len, 1):uint() ~= 0 do len = len + 1 end
        local text = latin_text(tvb, 16, len)
        root:add(lf.firmware, tvb(16, 16), text)
        pinfo.cols.info:append(" " .. text)
    elseif kind == 0xF7 then
        if size < 30 then
            root:add_proto_expert_info(lantronix_short, "product reply needs 30 bytes")
            return size
        end
        local product = latin_text(tvb, 8, 2)
        local mac = hex_pairs(tvb, 24, 6, false)
        root:add(lf.product, tvb(8, 2), product)
        root:add(lf.mac, tvb(24, 6), mac)
        pinfo.cols.info:append(" " .. product .. " " .. mac)
    elseif kind ~= 0xF4 and kind ~= 0xF6 then
        root:add_proto_expert_info(lantronix_other)
    end
    return size
end
lantronix.dissector = guarded(lantronix, dissect_lantronix, lantronix_fault)

-- Digi ADDP ---------------------------------------------------------------------

local addp = Proto("trovix.addp", "Trovix Digi ADDP")
local addp_types = {
    [1] = "Discovery request", [2] = "Discovery response",
    [3] = "Static network configuration request", [4] = "Static network configuration response",
    [5] = "Reboot request", [6] = "Reboot response",
    [7] = "DHCP network configuration request", [8] = "DHCP network configuration response",
}
local addp_tags = {
    [0x01] = "MAC address", [0x02] = "IP address", [0x03] = "Netmask", [0x04] = "Network name",
    [0x05] = "Domain", [0x06] = "Hardware type", [0x07] = "Hardware revision",
    [0x08] = "Firmware", [0x09] = "Result message", [0x0A] = "Result flag",
    [0x0B] = "Gateway", [0x0C] = "Configuration error code", [0x0D] = "Device name",
    [0x0E] = "Real port", [0x0F] = "DNS address", [0x10] = "DHCP enabled",
    [0x11] = "Error code", [0x12] = "Serial port count", [0x13] = "Encrypted real port",
    [0x14] = "Version", [0x15] = "Vendor GUID", [0x16] = "Interface type",
    [0x17] = "Challenge", [0x18] = "Vendor data",
}
local af = {
    magic = ProtoField.string("trovix.addp.magic", "Magic"),
    type = ProtoField.uint16("trovix.addp.type", "Message type", base.DEC, addp_types),
    length = ProtoField.uint16("trovix.addp.length", "Payload length"),
    asked = ProtoField.string("trovix.addp.asked", "Hardware address asked for"),
    field = ProtoField.bytes("trovix.addp.field", "Field"),
    tag = ProtoField.uint8("trovix.addp.tag", "Tag", base.DEC, addp_tags),
    field_length = ProtoField.uint8("trovix.addp.field_length", "Length"),
    mac = ProtoField.string("trovix.addp.mac", "MAC address"),
    ip = ProtoField.string("trovix.addp.ip", "IP address"),
    mask = ProtoField.string("trovix.addp.mask", "Netmask"),
    gateway = ProtoField.string("trovix.addp.gateway", "Gateway"),
    firmware = ProtoField.string("trovix.addp.firmware", "Firmware"),
    name = ProtoField.string("trovix.addp.name", "Device name"),
    text = ProtoField.string("trovix.addp.text", "Text value"),
    value = ProtoField.bytes("trovix.addp.value", "Value"),
    -- The configuration requests and their responses. The password is a
    -- secret: only its length is shown, never its bytes.
    target = ProtoField.string("trovix.addp.target", "Hardware address of the module"),
    dhcp = ProtoField.uint8("trovix.addp.dhcp", "DHCP", base.DEC, { [0] = "Off", [1] = "On" }),
    password_length = ProtoField.uint8("trovix.addp.password_length", "Password length"),
    result = ProtoField.uint8("trovix.addp.result", "Result flag", base.HEX,
        { [0x00] = "Success", [0xFF] = "Failure" }),
    error = ProtoField.uint8("trovix.addp.error", "Error code", base.HEX,
        { [0x00] = "Success", [0x01] = "Authentication failure", [0x02] = "Unit has address assigned",
          [0x03] = "Invalid value", [0x06] = "Unable to save value" }),
    config_error = ProtoField.uint16("trovix.addp.config_error", "Configuration error code"),
}
addp.fields = af
local addp_truncated = ProtoExpert.new("trovix.addp.truncated", "Field runs past the end of the datagram",
    expert.group.MALFORMED, expert.severity.ERROR)
local addp_other = ProtoExpert.new("trovix.addp.other", "Not ADDP: no \"DIGI\" magic",
    expert.group.UNDECODED, expert.severity.NOTE)
local addp_fault = fault_expert("trovix.addp.fault")
addp.experts = { addp_truncated, addp_other, addp_fault }

local addp_rendered = {
    [0x01] = { af.mac, field_mac },
    [0x02] = { af.ip, dotted },
    [0x03] = { af.mask, dotted },
    [0x08] = { af.firmware, latin_text },
    [0x0B] = { af.gateway, dotted },
    [0x0D] = { af.name, latin_text },
}
-- Tags whose value is text in ADDP; the rest are shown as bytes.
local addp_text_tags = { [0x04] = true, [0x05] = true, [0x06] = true, [0x09] = true,
    [0x14] = true, [0x16] = true }
-- Numbers with their own meaning, by the length they must have.
local addp_number_tags = {
    [0x0A] = { af.result, 1 },
    [0x0C] = { af.config_error, 2 },
    [0x11] = { af.error, 1 },
}

-- The fixed part of a configuration request before the module's address:
-- static (type 3) address, mask and gateway; DHCP (type 7) its switch.
local addp_request_fixed = { [3] = 12, [5] = 0, [7] = 1 }

-- A configuration request: its values, the module's address and the
-- password's length. The password's bytes stay out of the tree.
local function dissect_addp_request(tvb, root, kind)
    local size = tvb:len()
    local fixed = addp_request_fixed[kind]
    local p = 8
    if size < p + fixed + 7 then
        root:add_proto_expert_info(addp_truncated, "request cut before its password length")
        return
    end
    if kind == 3 then
        root:add(af.ip, tvb(8, 4), dotted(tvb, 8, 4))
        root:add(af.mask, tvb(12, 4), dotted(tvb, 12, 4))
        root:add(af.gateway, tvb(16, 4), dotted(tvb, 16, 4))
    elseif kind == 7 then
        root:add(af.dhcp, tvb(8, 1))
    end
    p = p + fixed
    root:add(af.target, tvb(p, 6), hex_pairs(tvb, p, 6, false))
    local item = root:add(af.password_length, tvb(p + 6, 1))
    local length = tvb(p + 6, 1):uint()
    if size < p + 7 + length then
        item:add_proto_expert_info(addp_truncated, "password runs past the end")
    else
        item:append_text(" (not shown)")
    end
end

local function dissect_addp(tvb, pinfo, tree)
    local size = tvb:len()
    pinfo.cols.protocol = "Trovix ADDP"
    local root = tree:add(addp, tvb())
    if size < 4 or tvb(0, 4):string() ~= "DIGI" then
        root:add_proto_expert_info(addp_other)
        pinfo.cols.info = "ADDP: other data"
        return size
    end
    root:add(af.magic, tvb(0, 4), "DIGI")
    if size < 8 then
        root:add_proto_expert_info(addp_truncated, "header needs 8 bytes")
        pinfo.cols.info = "ADDP: short header"
        return size
    end
    root:add(af.type, tvb(4, 2))
    root:add(af.length, tvb(6, 2))
    local kind = tvb(4, 2):uint()
    pinfo.cols.info = "ADDP " .. (addp_types[kind] or ("type " .. kind))
    if kind == 1 then
        if size >= 14 then
            root:add(af.asked, tvb(8, 6), hex_pairs(tvb, 8, 6, false))
        else
            root:add_proto_expert_info(addp_truncated, "request without the address asked for")
        end
        return size
    end
    if addp_request_fixed[kind] then
        dissect_addp_request(tvb, root, kind)
        return size
    end
    walk_fields(tvb, root, 8, { field = af.field, tag = af.tag, length = af.field_length },
        addp_tags, addp_truncated, function(fieldtree, tag, len, vo, short)
        if short then
            fieldtree:add_proto_expert_info(addp_truncated)
        elseif addp_rendered[tag] then
            local entry = addp_rendered[tag]
            local text = entry[2](tvb, vo, len)
            fieldtree:add(entry[1], tvb(vo, len), text)
            fieldtree:append_text(": " .. text)
        elseif addp_number_tags[tag] and len == addp_number_tags[tag][2] then
            fieldtree:add(addp_number_tags[tag][1], tvb(vo, len))
        elseif addp_text_tags[tag] and len > 0 then
            fieldtree:add(af.text, tvb(vo, len), latin_text(tvb, vo, len))
        elseif len > 0 then
            fieldtree:add(af.value, tvb(vo, len))
        end
    end)
    return size
end
addp.dissector = guarded(addp, dissect_addp, addp_fault)

-- Controller query on TCP 2101 ------------------------------------------------

local ctrl = Proto("trovix.ctrl", "Trovix controller query")
local cf = {
    message = ProtoField.string("trovix.ctrl.message", "Message"),
    request = ProtoField.string("trovix.ctrl.request", "Request"),
    answer = ProtoField.string("trovix.ctrl.answer", "Handshake answer"),
    ok = ProtoField.bool("trovix.ctrl.ok", "Accepted"),
    form = ProtoField.uint8("trovix.ctrl.form", "Identification form", base.DEC,
        { [1] = "short (21 bytes)" }),
    id_length = ProtoField.uint8("trovix.ctrl.id_length", "Identification length"),
    type_code = ProtoField.string("trovix.ctrl.type", "Type code"),
    firmware = ProtoField.string("trovix.ctrl.firmware", "Firmware"),
    hardware = ProtoField.string("trovix.ctrl.hardware", "Hardware"),
    memory = ProtoField.string("trovix.ctrl.memory", "Memory capacity [MB]"),
    speed = ProtoField.uint8("trovix.ctrl.speed", "Comm speed code"),
    rest = ProtoField.bytes("trovix.ctrl.reserved", "Not read"),
    data = ProtoField.bytes("trovix.ctrl.data", "Data"),
}
ctrl.fields = cf
local ctrl_refused = ProtoExpert.new("trovix.ctrl.refused", "Handshake not answered with \"Ok\"",
    expert.group.RESPONSE_CODE, expert.severity.WARN)
local ctrl_unexpected = ProtoExpert.new("trovix.ctrl.unexpected", "Data where none is expected",
    expert.group.PROTOCOL, expert.severity.WARN)
local ctrl_fault = fault_expert("trovix.ctrl.fault")
ctrl.experts = { ctrl_refused, ctrl_unexpected, ctrl_fault }

local SHORT_ID, LONG_ID = 21, 23
local tcp_stream = Field.new("tcp.stream")

-- Per TCP stream: where the module's side stands (expecting the handshake
-- answer, then an identification of the announced length, then nothing).
-- Decisions are kept per frame and offset, so that a later pass over the same
-- packet (clicking it in Wireshark) shows what the first pass saw.
local streams = {}
local decisions = {}

function ctrl.init()
    streams = {}
    decisions = {}
end

local function trim_controls(s)
    return (s:gsub("^[%z\1- ]+", ""):gsub("[%z\1- ]+$", ""))
end

-- The next PDU of the module's side: "answer" (3 bytes), "id" (21 or 23), or
-- "extra" (everything left, nothing more is expected).
local function module_pdu(pinfo, stream, offset)
    local key = pinfo.number .. ":" .. offset
    if pinfo.visited and decisions[key] then return decisions[key] end
    local state = streams[stream]
    if not state then
        state = { phase = "answer" }
        streams[stream] = state
    end
    local decision
    if state.phase == "answer" then
        decision = { kind = "answer", length = 3 }
    elseif state.phase == "id" then
        decision = { kind = "id", length = state.id_length }
    else
        decision = { kind = "extra" }
    end
    decisions[key] = decision
    return decision
end

local function advance(pinfo, stream, decision, tvb, offset)
    if pinfo.visited then return end
    local state = streams[stream]
    if decision.kind == "answer" then
        local okay = tvb(offset, 2):string() == "Ok"
        state.phase = okay and "id" or "done"
        state.id_length = (tvb(offset + 2, 1):uint() == 1) and SHORT_ID or LONG_ID
    elseif decision.kind == "id" then
        state.phase = "done"
    end
end

local function show_identification(root, tvb, offset, length, pinfo)
    local subtree = root:add(cf.message, tvb(offset, length), "identification")
    subtree:set_text(string.format("Identification (%s form, %d bytes)",
        length == SHORT_ID and "short" or "long", length))
    subtree:add(cf.id_length, tvb(offset, length), length)
    local shown = latin_string(trim_controls(tvb(offset, 4):raw()))
    subtree:add(cf.type_code, tvb(offset, 4), shown)
    subtree:add(cf.firmware, tvb(offset + 4, 2),
        version_text(tvb(offset + 4, 1):uint(), tvb(offset + 5, 1):uint()))
    local mem_at, speed_at
    if length == SHORT_ID then
        subtree:add(cf.hardware, tvb(offset + 6, 2),
            tvb(offset + 6, 1):uint() .. "." .. tvb(offset + 7, 1):uint())
        mem_at, speed_at = 8, 12
    else
        subtree:add(cf.hardware, tvb(offset + 6, 4), latin_text(tvb, offset + 6, 4))
        mem_at, speed_at = 10, 14
    end
    subtree:add(cf.memory, tvb(offset + mem_at, 4), number_text(tvb, offset + mem_at, 4))
    subtree:add(cf.speed, tvb(offset + speed_at, 1))
    subtree:add(cf.rest, tvb(offset + speed_at + 1, 8))
    pinfo.cols.info:append(" identification " .. shown)
end

local function dissect_ctrl(tvb, pinfo, tree)
    local size = tvb:len()
    pinfo.cols.protocol = "Trovix ctrl"
    local streamfield = tcp_stream()
    local stream = streamfield and streamfield.value or -1
    local from_module = pinfo.src_port == CTRL_PORT
    local root = tree:add(ctrl, tvb())
    pinfo.cols.info = from_module and "Controller:" or "PC:"
    local offset = 0
    while offset < size do
        local left = size - offset
        if not from_module then
            -- The PC's requests: four bytes each, "QEL?" then "QELi".
            if left < 4 then
                pinfo.desegment_offset = offset
                pinfo.desegment_len = 4 - left
                return size
            end
            local text = latin_text(tvb, offset, 4)
            local item = root:add(cf.request, tvb(offset, 4), text)
            if text == "QEL?" then
                item:append_text(" (handshake)")
            elseif text == "QELi" then
                item:append_text(" (identification request)")
            else
                item:add_proto_expert_info(ctrl_unexpected)
            end
            pinfo.cols.info:append(" " .. text)
            offset = offset + 4
        else
            local decision = module_pdu(pinfo, stream, offset)
            if decision.kind == "extra" then
                local item = root:add(cf.data, tvb(offset, left))
                item:add_proto_expert_info(ctrl_unexpected)
                return size
            end
            if left < decision.length then
                pinfo.desegment_offset = offset
                pinfo.desegment_len = decision.length - left
                return size
            end
            if decision.kind == "answer" then
                local answer = latin_text(tvb, offset, 2)
                local item = root:add(cf.answer, tvb(offset, 3), answer)
                local okay = tvb(offset, 2):string() == "Ok"
                item:add(cf.ok, tvb(offset, 2), okay)
                if okay then
                    item:add(cf.form, tvb(offset + 2, 1))
                else
                    item:add_proto_expert_info(ctrl_refused)
                end
                pinfo.cols.info:append(" handshake answer " .. answer)
            else
                show_identification(root, tvb, offset, decision.length, pinfo)
            end
            advance(pinfo, stream, decision, tvb, offset)
            offset = offset + decision.length
        end
    end
    return size
end
ctrl.dissector = guarded(ctrl, dissect_ctrl, ctrl_fault)

local udp_port = DissectorTable.get("udp.port")
udp_port:add(QEL_PORT, qel)
udp_port:add(LANTRONIX_PORT, lantronix)
udp_port:add(ADDP_PORT, addp)
DissectorTable.get("tcp.port"):add(CTRL_PORT, ctrl)
