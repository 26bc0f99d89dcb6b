#pragma once
// Host utility library, carried without a caller (README.md says why).
// One accessor per host property key and direction, grouped by the shape it
// follows (PropertyForms.h says what each shape does).
//
// Names: the host knows its properties by their four-character keys, so each
// accessor is named after the key it passes and nothing else: ReadProperty_nuch
// reads 'nuch', WriteProperty_wtch writes 'wtch'. The space of 'URL ' is an
// underscore. Accessors over two keys carry both: the fixed pairs
// (ReadProperty_bndH_bndV reads 'bndH' and then 'bndV') and the wide-text read
// that picks 'unnm' when its flag is set and 'neun' when it is clear
// (ReadProperty_unnm_neun).
//
// Out values are references to the caller's cells; they are written only as
// the shape says. Handles that an accessor returns are the caller's.
#include <cstdint>
#include <string>

#include "hostutil/HandleService.h"
#include "hostutil/HandleText.h"

// ---- plain, into the caller's cell
int16_t ReadProperty_nuch(int32_t& value);
int16_t ReadProperty_mode(int32_t& value);
int16_t ReadProperty_nuly(int32_t& value);
int16_t ReadProperty_tgly(int32_t& value);
int16_t ReadProperty_nupa(int32_t& value);
int16_t ReadProperty_wkpa(int32_t& value);
int16_t ReadProperty_clpa(int32_t& value);
int16_t ReadProperty_tgpa(int32_t& value);
int16_t ReadProperty_wtch(int32_t& value);
int16_t ReadProperty_docH(int32_t& value);
int16_t ReadProperty_docW(int32_t& value);
int16_t ReadProperty_slid(int32_t& value);
int16_t ReadProperty_slin(int32_t& value);

// ---- plain, copied on success
int16_t ReadProperty_intp(int32_t& value);
int16_t ReadProperty_rulr(int32_t& value);
int16_t ReadProperty_PCrK(int32_t& value);

// ---- flag
int16_t ReadProperty_cpyr(uint8_t& flag);
int16_t ReadProperty_watr(uint8_t& flag);
int16_t ReadProperty_tltp(uint8_t& flag);
int16_t ReadProperty_slsh(uint8_t& flag);
int16_t ReadProperty_plip(uint8_t& flag);

// ---- three flags (bits 0, 1, 2)
int16_t ReadProperty_tllk(uint8_t& bit0, uint8_t& bit1, uint8_t& bit2);

// ---- version
int16_t ReadProperty_vers(int32_t& major, int32_t& minor, int32_t& fix);

// ---- fixed pair, read and write
int16_t ReadProperty_bndH_bndV(double& first, double& second);
int16_t ReadProperty_rorH_rorV(double& first, double& second);
int16_t ReadProperty_grmj_grmn(double& first, double& second);
int16_t WriteProperty_bndH_bndV(double first, double second);
int16_t WriteProperty_rorH_rorV(double first, double second);
int16_t WriteProperty_grmj_grmn(double first, double second);

// ---- text
int16_t ReadProperty_sstr(std::string& text);
int16_t ReadProperty_sstR(std::string& text);
int16_t ReadProperty_URL_(std::string& text);
int16_t ReadProperty_titl(std::string& text);
int16_t ReadProperty_xmpd(std::string& text);
int16_t ReadProperty_nmch(int32_t index, std::string& text);
int16_t ReadProperty_lynm(int32_t index, std::string& text);
int16_t ReadProperty_nmpa(int32_t index, std::string& text);

// ---- wide text
int16_t ReadProperty_unch(int32_t index, std::u16string& text);
int16_t ReadProperty_lynu(int32_t index, std::u16string& text);
int16_t ReadProperty_unmp(int32_t index, std::u16string& text);
int16_t ReadProperty_unnm_neun(uint8_t flag, std::u16string& text);

// ---- counted text
int16_t ReadProperty_u25n(CountedText& text);

// ---- handle, read (the caller destroys what it receives)
int16_t ReadProperty_capt(HostHandle& handle);
int16_t ReadProperty_hgam(HostHandle& handle);
int16_t ReadProperty_slcs(HostHandle& handle);
int16_t ReadProperty_EXIF(HostHandle& handle);
int16_t ReadProperty_path(int32_t index, HostHandle& handle);
int16_t ReadProperty_paQW(int32_t index, HostHandle& handle);

// ---- records
int16_t ReadProperty_iclr(int32_t index, uint32_t (&words)[2]);
int16_t ReadProperty_sllc(int16_t (&words)[3]);

// ---- plain, write
int16_t WriteProperty_wtch(int32_t value);
int16_t WriteProperty_slid(int32_t value);
int16_t WriteProperty_slin(int32_t value);
int16_t WriteProperty_cpyr(int32_t value);  // writes the low 8 bits of value
int16_t WriteProperty_watr();               // always writes 1

// ---- handle, write (the caller keeps the handle)
int16_t WriteProperty_capt(HostHandle handle);
int16_t WriteProperty_slcs(HostHandle handle);
int16_t WriteProperty_EXIF(HostHandle handle);

// ---- text, write
int16_t WriteProperty_URL_(const std::string& text);
int16_t WriteProperty_xmpd(const std::string& text);
